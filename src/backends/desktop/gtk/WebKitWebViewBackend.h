#pragma once

#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "engine/WebViewObject.h"

namespace Engine::Desktop {

struct WebViewSettings {
    std::string cacheFolder;
    bool developerExtras = false;
    // Where the view keeps its website data and cache (not owned; none: the default session).
    WebKitNetworkSession* networkSession = nullptr;
    // Made for a WebDriver session: WebKit fixes this when the view is created.
    bool automated = false;
};

// A WebKitWebView in the window's overlay. The bridge's script gives the page
// window.CoinShell.postMessage and hands its texts, with the document's address, to the native
// handler behind a token that no other script holds; the backend passes on to the owner's rule only
// what carries the token. The script is injected into the top frame alone, and only into documents
// of the trusted origins; it seals a document of a trusted address, and every evaluated script runs
// only in a sealed one. Options without a meaning on a desktop (pinch zoom, corner radius, the
// phone-only ones, a separate window) are ignored.
class WebKitWebViewBackend : public WebViewBackend {
public:
    static constexpr const char* HANDLER_NAME = "coinShell";
    // The length of the bridge script's token in hexadecimal digits: 128 bits.
    static constexpr size_t TOKEN_DIGITS = 32;

    WebKitWebViewBackend(WebViewObject& owner, GtkOverlay* overlay, WebViewSettings settings);
    ~WebKitWebViewBackend() override;
    WebKitWebViewBackend(const WebKitWebViewBackend&) = delete;
    WebKitWebViewBackend& operator=(const WebKitWebViewBackend&) = delete;

    void SetMargins(const WebViewMargins& margins) override;
    void SetTextZoom(int percent) override;
    void SetVisibility(bool visible) override;
    void LoadURL(const std::string& url) override;
    std::optional<std::string> FileAddress(const std::string& path) const override;
    void EvaluateJS(const std::string& script) override;
    std::string_view ScriptPrologue() const override { return guard_; }
    std::string_view TopFrameURL() const override;

    WebKitWebView* View() const { return view_; }

private:
    // Outlives the backend for callbacks that WebKit completes later.
    struct Life {
        WebKitWebViewBackend* backend;
    };

    static void OnScriptMessage(WebKitUserContentManager*, JSCValue* value, gpointer self);
    static void OnLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer self);
    static gboolean OnLoadFailed(WebKitWebView*, WebKitLoadEvent, char* uri, GError* error, gpointer self);
    static gboolean OnDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision,
                                   WebKitPolicyDecisionType type, gpointer self);
    static void OnWebProcessTerminated(WebKitWebView*, WebKitWebProcessTerminationReason reason,
                                       gpointer self);
    static void OnCookies(GObject* source, GAsyncResult* result, gpointer life);

    std::string CurrentUri() const;
    // Replaces the bridge's scripts with ones injected only into documents the owner trusts, and the
    // check that evaluated scripts run behind.
    void InstallScripts();
    void RequestCookies(const std::string& uri);

    WebViewObject& owner_;
    GtkOverlay* overlay_;
    WebViewSettings settings_;
    WebKitUserContentManager* content_ = nullptr;
    WebKitWebView* view_ = nullptr;
    std::string lastUrl_;
    // Runs before every evaluated script: it stops the script in a document without the seal of a
    // trusted address.
    static constexpr std::string_view UNTRUSTED_GUARD = "throw 'coin-shell: the page is not trusted';\n";
    std::string guard_{UNTRUSTED_GUARD};
    // Each trusted address prefix's seal, made once from the system's secure random source; never
    // logged or shown.
    std::map<std::string, std::string> seals_;
    // While a load is provisional the top frame still shows the document committed before it.
    bool provisional_ = false;
    std::string committedUrl_;
    bool loadFailed_ = false;
    // Made once, from the system's secure random source; never logged or shown.
    std::string token_;
    // Whether a message without the token was logged since the top frame's document was committed.
    bool dropLogged_ = false;
    std::shared_ptr<Life> life_;
};

}  // namespace Engine::Desktop
