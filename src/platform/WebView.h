#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/Component.h"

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
};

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
// window.CoinShell.postMessage(text): a text passed to it reaches Callbacks().onMessage unchanged.
class WebViewBackend {
public:
    virtual ~WebViewBackend() = default;
    virtual void SetMargins(const WebViewMargins& margins) = 0;
    virtual void SetTextZoom(int percent) = 0;
    virtual void SetVisibility(bool visible) = 0;
    virtual void LoadUrl(const std::string& url) = 0;
    virtual void EvaluateJs(const std::string& script) = 0;
};

// The embedded web-view component. The system's code talks only to this; the platform supplies the
// backend when Init is called.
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
    void EvaluateJS(const std::string& script);
    const WebViewOptions& Options() const { return options_; }

    // Called by the backend on the main thread.
    const WebViewCallbacks& Callbacks() const { return callbacks_; }

protected:
    void OnDestroy() override;

private:
    WebViewBackend& Backend();
    WebViewCallbacks callbacks_;
    WebViewOptions options_;
    std::unique_ptr<WebViewBackend> backend_;
    WebViewMargins margins_;
    int textZoom_ = 100;
    bool visible_ = false;
};

}  // namespace Engine
