/*
 * Drives the platform's web view and guards the traffic between the program and the page. Init
 * comes first, as it creates the backend, and calls that go through Backend() throw until then.
 * LoadURL tells the trust rules which page is loaded; EvaluateJS checks the top frame's address
 * before a script goes out, and ReceivePageMessage checks the sending document's address before a
 * text comes in. Both report a refused origin through ReportUntrusted.
 */
#include "engine/WebViewObject.h"

#include <stdexcept>
#include <string>

#include "engine/Log.h"
#include "engine/Runtime.h"
#include "platform/Platform.h"

namespace CoinShell::Engine {

void WebViewObject::Init(Platform::WebViewCallbacks callbacks, Platform::WebViewOptions options) {
    callbacks_ = std::move(callbacks);
    options_ = std::move(options);
    for (const auto& skipped : trust_.SetConfigured(options_.trustedOrigins)) {
        Log::Warning("WebView: " + skipped + " is not an origin (scheme://host[:port]); it is not trusted");
    }
    // Callbacks, options and trust are set before this call, because the backend receives this
    // object as its host and may read them while it is being created.
    backend_ = GetRuntime().GetPlatform().CreateWebView(*this);
}

Platform::WebViewBackend& WebViewObject::Backend() {
    if (!backend_) {
        throw std::logic_error("the web view is not initialised");
    }
    return *backend_;
}

void WebViewObject::SetMargins(int left, int top, int right, int bottom, bool relative) {
    // Stored before Backend() can throw, so a call made before Init still changes what GetMargins
    // returns. The zoom and visibility setters work the same way.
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
    // Fetched first so that a call before Init throws with the trust unchanged.
    auto& backend = Backend();
    // Trust is updated before the load begins, so that the page's first messages are judged by the
    // new state. An untrusted page is still loaded and only the bridge to it is closed.
    if (!trust_.SetLoaded(url, CacheFolderPath())) {
        Log::Warning("WebView: the page " + url + " has no trusted origin; its messages will be dropped");
    }
    backend.LoadURL(url);
}

std::string WebViewObject::CacheFolder() const {
    std::string folder = GetRuntime().GetPlatform().GetDevice().CacheFolder();
    // Callers append their own "/", so "/data/cache//" becomes "/data/cache"; a lone "/" is kept.
    while (folder.size() > 1 && folder.ends_with('/')) {
        folder.pop_back();
    }
    return folder;
}

std::string WebViewObject::CacheFolderPath() {
    const std::string folder = CacheFolder();
    // Empty text means either that the device names no cache folder or that the backend could not
    // give a path for it.
    return folder.empty() ? folder : Backend().FolderPath(folder).ValueOr("");
}

std::string WebViewObject::FileAddress(const std::string& path) {
    // A file in the cache folder is named by the path that the web view reaches the folder by, the
    // one its trust is given to.
    std::string named = path;
    const std::string folder = CacheFolder();
    // The added "/" keeps siblings out: with the folder "/data/cache", "/data/cache2/a.html" does
    // not match.
    if (!folder.empty() && path.starts_with(folder + "/")) {
        if (const auto reached = Backend().FolderPath(folder); reached.Ok()) {
            // If "/data/cache" is reached as "/files", "/data/cache/a.html" becomes
            // "/files/a.html". When the lookup fails, the path is used as given.
            named = reached.Value() + path.substr(folder.size());
        }
    }
    if (auto address = Backend().FileAddress(named)) {
        return *address;
    }
    return PageTrust::FileAddress(named);
}

bool WebViewObject::EvaluateJS(const std::string& script, Platform::ScriptDone done) {
    auto& backend = Backend();
    // Judged by what the top frame shows now rather than by the address last given to LoadURL, as
    // the page may have navigated since.
    const std::string_view shown = backend.TopFrameURL();
    if (shown.empty()) {
        Log::Warning("WebView: not evaluating a script before a page is shown");
    } else if (!trust_.Admits(shown)) {
        ReportUntrusted(shown);
    } else {
        backend.EvaluateJS(script, std::move(done));
        return true;
    }
    // Both refusals arrive here, and done runs before this method returns, so a caller must be
    // ready for it inside its own call.
    if (done) {
        done(Platform::ScriptOutcome::Refused);
    }
    return false;
}

void WebViewObject::ReceivePageMessage(Platform::PageFrame frame, std::string_view documentUrl,
                                       std::string_view text) {
    // Tested before the address, so a message from an embedded frame is dropped even when its
    // document is trusted.
    if (frame != Platform::PageFrame::Top) {
        Log::Warning("WebView: dropped a page message that did not come from the page's top frame");
        return;
    }
    if (!trust_.Admits(documentUrl)) {
        ReportUntrusted(documentUrl);
        return;
    }
    if (callbacks_.onMessage) {
        // The answer to a request is on the page's round trip; its lines are not, so they are
        // written after it has gone out.
        Log::Hold hold;
        callbacks_.onMessage(text);
    }
}

void WebViewObject::ReportUntrusted(std::string_view url) {
    // A page that walks through endless origins must not grow the set, nor the log, for ever.
    constexpr size_t MAX_REPORTED_ORIGINS = 1024;
    const std::string origin = PageTrust::OriginName(url);
    // The size test comes first, so a full set takes no further inserts; an origin already
    // reported also ends here.
    if (reportedOrigins_.size() >= MAX_REPORTED_ORIGINS || !reportedOrigins_.insert(origin).second) {
        return;
    }
    // The 1024th distinct origin gets this closing line instead of its own, so the log names at
    // most 1023.
    if (reportedOrigins_.size() == MAX_REPORTED_ORIGINS) {
        Log::Error("WebView: " + std::to_string(MAX_REPORTED_ORIGINS) +
                   " untrusted origins have been reported; further ones are dropped unlogged");
        return;
    }
    Log::Error("WebView: the top frame shows " + origin +
               ", which is not a trusted origin; messages from and to it are dropped (list it in "
               "trustedOrigins to trust it)");
}

void WebViewObject::OnDestroy() {
    // IsInitialized is false again from here on, and later calls through Backend() throw.
    backend_.reset();
}

}  // namespace CoinShell::Engine
