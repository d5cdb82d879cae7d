#pragma once

#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "backends/desktop/BridgeScriptText.h"
#include "backends/desktop/gtk/FolderByHandle.h"
#include "engine/Lifetime.h"
#include "platform/WebViewBackend.h"

namespace CoinShell::Backends::Desktop::Gtk {

struct WebViewSettings {
    std::string cacheFolder;
    bool developerExtras = false;
    // Where the view keeps its website data and cache (not owned; none: the default session).
    WebKitNetworkSession* networkSession = nullptr;
    // Made for a WebDriver session: WebKit fixes this when the view is created.
    bool automated = false;
};

// A WebKitWebView in the window's overlay. The native handler lives in a script world of the shell's
// own (BRIDGE_WORLD), which no page script and no frame can reach; the bridge's scripts
// (BridgeScript.h) give window.CoinShell.postMessage to top-frame documents whose exact address is
// trusted, hand their texts to that world, and from there, bounded, to the handler; the backend passes
// them on to the owner's rule. Every evaluated script runs only in a document sealed as trusted, and
// what waits for the page (answers sent, not yet run) is bounded too. Options without a meaning on a
// desktop (pinch zoom, corner radius, the phone-only ones, a separate window) are ignored.
class WebKitWebViewBackend : public Platform::WebViewBackend, public virtual Engine::Lifetime {
public:
    static constexpr const char* HANDLER_NAME = "coinShell";
    static constexpr const char* BRIDGE_WORLD = "coin-shell-bridge";
    // The page's texts longer than this are refused in the bridge's world; the envelope limit.
    static constexpr size_t ENVELOPE_LIMIT_BYTES = 67108864;
    // Scripts sent to the page and not yet run, in bytes, past which a further one is refused (one
    // alone may be larger).
    static constexpr size_t MAX_WAITING_SCRIPT_BYTES = 128u << 20;

    WebKitWebViewBackend(Platform::WebViewHost& owner, GtkOverlay* overlay, WebViewSettings settings);
    ~WebKitWebViewBackend() override;
    WebKitWebViewBackend(const WebKitWebViewBackend&) = delete;
    WebKitWebViewBackend& operator=(const WebKitWebViewBackend&) = delete;

    void SetMargins(const Platform::WebViewMargins& margins) override;
    void SetTextZoom(int percent) override;
    void SetVisibility(bool visible) override;
    void LoadURL(const std::string& url) override;
    std::optional<std::string> FileAddress(const std::string& path) const override;
    Platform::Result<std::string> FolderPath(const std::string& folder) override {
        return folders_.NameOf(folder);
    }
    void EvaluateJS(const std::string& script, Platform::ScriptDone done) override;
    std::string_view ScriptPrologue() const override { return guard_; }
    std::string_view TopFrameURL() const override;

    WebKitWebView* View() const { return view_; }

private:
    static void OnScriptMessage(WebKitUserContentManager*, JSCValue* value, gpointer self);
    static void OnLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer self);
    static gboolean OnLoadFailed(WebKitWebView*, WebKitLoadEvent, const char* uri, GError* error,
                                 gpointer self);
    static gboolean OnDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision,
                                   WebKitPolicyDecisionType type, gpointer self);
    static void OnWebProcessTerminated(WebKitWebView*, WebKitWebProcessTerminationReason reason,
                                       gpointer self);
    static void OnCookies(GObject* source, GAsyncResult* result, gpointer backend);
    static void OnEvaluated(GObject* source, GAsyncResult* result, gpointer data);
    // Tells the owner that the top frame's document was replaced.
    void NoticeNewDocument();

    std::string CurrentUri() const;
    // Replaces the bridge's scripts with ones injected only into documents the owner trusts, and the
    // check that evaluated scripts run behind.
    void InstallScripts();
    void RequestCookies(const std::string& uri);
    // What the bridge's world handed over: the texts, in order, to the owner, and its records.
    void ReadHandOver(std::string_view url, std::string_view records);
    // One text of the document at url, as the page posted it.
    void ReadText(std::string_view url, std::string_view text);
    // A new document in the top frame: what is told once per document may be told again.
    void OnDocumentCommitted();

    Platform::WebViewHost& owner_;
    GtkOverlay* overlay_;
    WebViewSettings settings_;
    WebKitUserContentManager* content_ = nullptr;
    WebKitWebView* view_ = nullptr;
    std::string lastUrl_;
    FolderByHandle folders_;
    // Runs before every evaluated script: it stops the script in a document without the seal of a
    // trusted address.
    std::string guard_{UNTRUSTED_GUARD};
    // Each trusted address prefix's seal, made once from the system's secure random source; never
    // logged or shown.
    std::map<std::string, std::string> seals_;
    // While a load is provisional the top frame still shows the document committed before it.
    bool provisional_ = false;
    std::string committedUrl_;
    bool loadFailed_ = false;
    // The bytes of the evaluated scripts whose outcome has not come yet.
    size_t waitingScriptBytes_ = 0;
    // Whether a refused script was logged since the top frame's document was committed.
    bool scriptRefusalLogged_ = false;
};

}  // namespace CoinShell::Backends::Desktop::Gtk
