#pragma once

#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <memory>
#include <optional>
#include <string>

#include "platform/WebView.h"
#include "platform/desktop/gtk/PageOrigin.h"

namespace Engine::Desktop {

struct WebViewSettings {
    std::string cacheFolder;
    bool developerExtras = false;
    // Made for a WebDriver session: WebKit fixes this when the view is created.
    bool automated = false;
};

// A WebKitWebView in the window's overlay. Page messages are accepted only from the top frame while
// it shows the origin of the page the shell loaded: the page-side function is injected into the top
// frame alone and signs each text with a secret of this view, so frames of other origins cannot reach
// the shell, and a top frame that navigated elsewhere is refused by its address. Options without a
// meaning on a desktop (pinch zoom, corner radius, the phone-only ones, a separate window) are ignored.
class WebKitWebViewBackend : public WebViewBackend {
public:
    static constexpr const char* HANDLER_NAME = "coinShell";

    WebKitWebViewBackend(WebViewObject& owner, GtkOverlay* overlay, WebViewSettings settings);
    ~WebKitWebViewBackend() override;
    WebKitWebViewBackend(const WebKitWebViewBackend&) = delete;
    WebKitWebViewBackend& operator=(const WebKitWebViewBackend&) = delete;

    void SetMargins(const WebViewMargins& margins) override;
    void SetTextZoom(int percent) override;
    void SetVisibility(bool visible) override;
    void LoadUrl(const std::string& url) override;
    void EvaluateJs(const std::string& script) override;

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
    bool ShowsOwnOrigin() const;
    void HandleMessage(const std::string& signedText);
    void RequestCookies(const std::string& uri);
    static std::string PageScript(const std::string& secret);

    WebViewObject& owner_;
    GtkOverlay* overlay_;
    WebViewSettings settings_;
    WebKitUserContentManager* content_ = nullptr;
    WebKitWebView* view_ = nullptr;
    std::string secret_;
    std::string lastUrl_;
    std::optional<PageOrigin> origin_;
    bool loadFailed_ = false;
    std::shared_ptr<Life> life_;
};

}  // namespace Engine::Desktop
