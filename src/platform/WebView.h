#pragma once

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/Component.h"
#include "platform/PageTrust.h"

namespace Engine {

// The seven text callbacks of the embedded web view. Each is called on the main thread.
struct WebViewCallbacks {
    std::function<void(const std::string&)> onMessage;    // a text the page passed to the page-side function
    std::function<void(const std::string&)> onError;      // the page failed to load
    std::function<void(const std::string&)> onHttpError;  // the main resource answered with an HTTP error
    std::function<void(const std::string&)> onStarted;    // a page started loading (its address)
    std::function<void(const std::string&)> onLoaded;     // a page finished loading (its address)
    std::function<void(const std::string&)> onHooked;     // an address the view does not open itself
    std::function<void(const std::string&)> onCookies;    // cookies of the page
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

class WebViewObject;

// What a backend implements for one web view. The page-side message function of every backend is
// window.CoinShell.postMessage(text): the backend hands the text, with the frame and the address of
// the document that sent it, to WebViewObject::ReceivePageMessage, which decides whether it reaches
// Callbacks().onMessage (unchanged).
class WebViewBackend {
public:
    virtual ~WebViewBackend() = default;
    virtual void SetMargins(const WebViewMargins& margins) = 0;
    virtual void SetTextZoom(int percent) = 0;
    virtual void SetVisibility(bool visible) = 0;
    virtual void LoadUrl(const std::string& url) = 0;
    virtual void EvaluateJs(const std::string& script) = 0;
    // The address of the document that the top frame shows now; empty before the first one.
    virtual std::string TopFrameUrl() const = 0;
};

// The embedded web-view component. The system's code talks only to this; the platform supplies the
// backend when Init is called. It holds the bridge's rule: only a top-frame document of a trusted
// origin (PageTrust) is heard and has scripts evaluated; a top frame elsewhere is logged once per
// origin, at error level, and the bridge resumes when the top frame is back on a trusted origin.
class WebViewObject : public Component {
public:
    // The script expression that passes a text to the page-side message function.
    static constexpr const char* PAGE_MESSAGE_FUNCTION = "window.CoinShell.postMessage";

    void Init(WebViewCallbacks callbacks, WebViewOptions options = {});
    bool IsInitialized() const { return backend_ != nullptr; }

    void SetMargins(int left, int top, int right, int bottom, bool relative = false);
    WebViewMargins GetMargins() const { return margins_; }
    void SetTextZoom(int percent);
    int GetTextZoom() const { return textZoom_; }
    void SetVisibility(bool visible);
    bool GetVisibility() const { return visible_; }
    void LoadURL(const std::string& url);
    // Evaluates the script in the page; false when it was not, as the top frame shows no trusted page.
    bool EvaluateJS(const std::string& script);
    const WebViewOptions& Options() const { return options_; }
    // The documents the bridge serves, for a backend that limits where it injects its scripts.
    const PageTrust& Trust() const { return trust_; }

    // Called by the backend on the main thread.
    const WebViewCallbacks& Callbacks() const { return callbacks_; }
    // A text that a document passed to the page-side function; it reaches onMessage only from the
    // top frame of a trusted document.
    void ReceivePageMessage(PageFrame frame, const std::string& documentUrl, const std::string& text);

protected:
    void OnDestroy() override;

private:
    WebViewBackend& Backend();
    // Logs, once per origin, that a top frame outside the trusted origins is cut off.
    void ReportUntrusted(const std::string& url);

    WebViewCallbacks callbacks_;
    WebViewOptions options_;
    std::unique_ptr<WebViewBackend> backend_;
    PageTrust trust_;
    std::set<std::string> reportedOrigins_;
    WebViewMargins margins_;
    int textZoom_ = 100;
    bool visible_ = false;
};

}  // namespace Engine
