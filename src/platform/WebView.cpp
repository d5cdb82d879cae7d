/*
 * Forwards web-view calls to the backend that Init creates, keeping the last margins, zoom and
 * visibility for the getters. Until Init succeeds, and again after OnDestroy, forwarded calls
 * throw std::logic_error.
 */
#include "platform/WebView.h"

#include <stdexcept>

#include "platform/Platform.h"
#include "platform/Runtime.h"

namespace Engine {

void WebViewObject::Init(WebViewCallbacks callbacks, WebViewOptions options) {
    callbacks_ = std::move(callbacks);
    options_ = std::move(options);
    // Comes last because the platform receives this object and may read its callbacks and options
    // while creating the backend.
    backend_ = GetRuntime().GetPlatform().CreateWebView(*this);
}

WebViewBackend& WebViewObject::Backend() {
    if (!backend_) {
        throw std::logic_error("the web view is not initialised");
    }
    return *backend_;
}

void WebViewObject::SetMargins(int left, int top, int right, int bottom, bool relative) {
    // Stored before Backend() is called, so GetMargins reports the new value even if that throws.
    margins_ = {left, top, right, bottom, relative};
    Backend().SetMargins(margins_);
}

void WebViewObject::SetTextZoom(int percent) {
    textZoom_ = percent;
    Backend().SetTextZoom(percent);
}

void WebViewObject::SetVisibility(bool visible) {
    visible_ = visible;
    Backend().SetVisibility(visible);
}

void WebViewObject::LoadURL(const std::string& url) {
    Backend().LoadUrl(url);
}

void WebViewObject::EvaluateJS(const std::string& script) {
    Backend().EvaluateJs(script);
}

void WebViewObject::OnDestroy() {
    backend_.reset();
}

}  // namespace Engine
