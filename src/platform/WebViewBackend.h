#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Result.h"

namespace CoinShell::Platform {

// The callbacks of the embedded web view: seven texts and the start of a document. Each is called
// on the main thread.
struct WebViewCallbacks {
    std::function<void(std::string_view)> onMessage;      // a text the page passed to the page-side function
    std::function<void(const std::string&)> onError;      // the page failed to load
    std::function<void(const std::string&)> onHttpError;  // the main resource answered with an HTTP error
    std::function<void(const std::string&)> onStarted;    // a page started loading (its address)
    std::function<void(const std::string&)> onLoaded;     // a page finished loading (its address)
    std::function<void(const std::string&)> onHooked;     // an address the view does not open itself
    std::function<void(const std::string&)> onCookies;    // cookies of the page
    // The top frame's document was replaced: a load committed (a reload or a navigation), or the
    // process that ran the page ended. What the old document held is gone with it.
    std::function<void()> onDocumentStarted;
};

// Creation options. Those that have no meaning on a backend are accepted and ignored there.
struct WebViewOptions {
    bool transparent = false;
    bool zoom = true;
    std::string userAgent;  // empty: no override
    int radius = 0;
    int androidForceDarkMode = 0;
    bool enableWKWebView = true;
    int wkContentMode = 0;
    bool wkAllowsLinkPreview = true;
    bool wkAllowsBackForwardNavigationGestures = true;
    bool separated = false;
    // Web origins ("scheme://host[:port]") whose top-frame pages may use the bridge besides the
    // origin of the address the view loads.
    std::vector<std::string> trustedOrigins;
};

// The frame of the document a page message came from.
enum class PageFrame { Top, Child };

struct WebViewMargins {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    bool relative = false;
    friend bool operator==(const WebViewMargins&, const WebViewMargins&) = default;
};

// How a script given to EvaluateJS ended: it ran in a trusted top-frame document; it was refused (the
// top frame shows no trusted document, or too much is waiting for the page already); or it was
// evaluated there and failed (a script error, the page gone before it ran).
enum class ScriptOutcome { Ran, Refused, Failed };
// Called once on the main thread with the outcome; may be empty.
using ScriptDone = std::function<void(ScriptOutcome)>;

// The web view that a backend serves, as the backend sees it: its options and callbacks, the
// documents it trusts, and where a page's texts go. The engine's web-view component implements it.
class WebViewHost {
public:
    virtual const WebViewOptions& Options() const = 0;
    virtual const WebViewCallbacks& Callbacks() const = 0;
    // A text that a document passed to the page-side function; the host decides whether it reaches
    // Callbacks().onMessage.
    virtual void ReceivePageMessage(PageFrame frame, std::string_view documentUrl, std::string_view text) = 0;
    // Address patterns ("scheme://host/*", "file:///folder/*") that cover every trusted document, for
    // a backend that injects the bridge's scripts only where they can be used.
    virtual std::vector<std::string> TrustedPatterns() const = 0;
    // Every trusted web origin ("scheme://host:port").
    virtual std::vector<std::string> TrustedWebOrigins() const = 0;
    // The trusted folder as the path of a file address, escaped as the loaded address wrote it
    // ("/a%20b/"); none when no files are trusted.
    virtual std::optional<std::string> TrustedFileFolderPath() const = 0;

protected:
    WebViewHost() = default;
    WebViewHost(const WebViewHost&) = default;
    WebViewHost& operator=(const WebViewHost&) = default;
    ~WebViewHost() = default;
};

// What a backend implements for one web view. The page-side message function of every backend is
// window.CoinShell.postMessage(text): the backend hands the text, with the frame and the address of
// the document that sent it, to WebViewHost::ReceivePageMessage, which decides whether it reaches
// Callbacks().onMessage (unchanged).
class WebViewBackend {
public:
    virtual ~WebViewBackend() = default;
    virtual void SetMargins(const WebViewMargins& margins) = 0;
    virtual void SetTextZoom(int percent) = 0;
    virtual void SetVisibility(bool visible) = 0;
    virtual void LoadURL(const std::string& url) = 0;
    // Evaluates the script in the top frame's document and calls done with how it ended.
    virtual void EvaluateJS(const std::string& script, ScriptDone done) = 0;
    // What the backend puts before every script it evaluates. A script that already begins with it
    // is evaluated as it is, so a caller with a script of megabytes can spare the backend a copy.
    virtual std::string_view ScriptPrologue() const { return {}; }
    // The address of the document that the top frame shows now; empty before the first one. It stays
    // valid until the view shows another document or is destroyed: a caller reads it at once.
    virtual std::string_view TopFrameURL() const = 0;
    // The file address of an absolute path in the form the web view reads back unchanged, or none to
    // take the engine's standard escape.
    virtual std::optional<std::string> FileAddress(const std::string& /*path*/) const { return std::nullopt; }
    // The path by which file addresses name this folder (given without a final "/"): the folder
    // itself, or another path to the same folder where the web view cannot open the folder's own
    // name; an error when it can open neither.
    virtual Result<std::string> FolderPath(const std::string& folder) { return folder; }
};

}  // namespace CoinShell::Platform
