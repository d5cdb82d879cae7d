/*
 * Builds the desktop services, hands them out through the engine's platform interfaces, and ties
 * those that need a window to it while it is open. AttachWindow passes the window or its overlay
 * to the device, the store and the labels, and DetachWindow takes it back. CreateWebView and
 * ShownView depend on that overlay. The WebKit network session is made with the first web view,
 * shared by the later ones and released in the destructor.
 */
#include "backends/desktop/gtk/DesktopPlatform.h"

#include <stdexcept>

#include "backends/desktop/LocaleCulture.h"
#include "engine/Log.h"
#include "engine/Utf8.h"

namespace CoinShell::Backends::Desktop::Gtk {

// The settings store may still be null here and come later through SetSettings, but GetSettings
// dereferences it unchecked, so it must be set before the first use. log_ is declared first and so
// outlives the other members.
DesktopPlatform::DesktopPlatform(const DesktopPlatformSettings& settings,
                                 std::unique_ptr<Platform::SettingsStore> store, PostFunction post)
    : log_(settings.logFile, settings.logFileLimits),
      settings_(std::move(store)),
      http_(std::move(post)),
      device_(settings.assetFolder, settings.cacheFolder, settings.insets),
      culture_(LocaleCulture::FromEnvironment()),
      webViewSettings_{settings.cacheFolder, settings.developerExtras, nullptr, settings.automated},
      webDataFolder_(settings.webDataFolder),
      webCacheFolder_(settings.webCacheFolder) {
    log_.SetStderrLevel(settings.stderrLevel);
}

DesktopPlatform::~DesktopPlatform() {
    http_.Stop();
    // Null when no web view was ever created; otherwise this drops the platform's own reference.
    if (networkSession_) {
        g_object_unref(networkSession_);
    }
}

void DesktopPlatform::AttachWindow(GtkApplication* application, GtkWindow* window, GtkOverlay* overlay) {
    overlay_ = overlay;
    device_.AttachWindow(application, window);
    // SetStore does not pass the window on, so a store must be set before this call for its dialog
    // to get a parent.
    if (store_) {
        store_->SetParentWindow(window);
    }
    ui_.SetOverlay(overlay);
}

// From here until the next AttachWindow, CreateWebView throws and ShownView returns null.
void DesktopPlatform::DetachWindow() {
    device_.DetachWindow();
    if (store_) {
        store_->SetParentWindow(nullptr);
    }
    ui_.SetOverlay(nullptr);
    overlay_ = nullptr;
}

std::unique_ptr<Platform::WebViewBackend> DesktopPlatform::CreateWebView(Platform::WebViewHost& owner) {
    if (!overlay_) {
        throw std::logic_error("the window is not open");
    }
    // One session per platform, so that every view of a data folder shares its page's web data and
    // no other folder's.
    if (!networkSession_) {
        // WebKit reads these folders' names as UTF-8 text and, given other bytes, keeps the web data
        // in its default folders instead, outside the data folder and shared by every such one.
        const bool kept = !webDataFolder_.empty() && Engine::Utf8::IsValid(webDataFolder_) &&
                          Engine::Utf8::IsValid(webCacheFolder_);
        if (!webDataFolder_.empty() && !kept) {
            Engine::Log::Warning(
                "WebView: the web data folder " + Engine::Utf8::Sanitize(webDataFolder_) +
                " is not UTF-8 text, so the page's web data (local storage, cookies) is kept only "
                "until the shell quits; use a data folder whose path is UTF-8 to keep it");
        }
        // Without a data folder the session is ephemeral and no warning is logged. A null cache
        // folder leaves the choice of its place to WebKit.
        networkSession_ =
            !kept ? webkit_network_session_new_ephemeral()
                  : webkit_network_session_new(webDataFolder_.c_str(),
                                               webCacheFolder_.empty() ? nullptr : webCacheFolder_.c_str());
        webViewSettings_.networkSession = networkSession_;
    }
    return std::make_unique<WebKitWebViewBackend>(owner, overlay_, webViewSettings_);
}

Platform::AttributionSdk& DesktopPlatform::GetAttribution() {
    if (!attribution_) {
        throw std::logic_error("no attribution SDK is set");
    }
    return *attribution_;
}

}  // namespace CoinShell::Backends::Desktop::Gtk

namespace CoinShell::Backends::Desktop::Gtk {

Engine::Store::StoreService& DesktopPlatform::GetStore() {
    if (!store_) {
        throw std::logic_error("no store is set");
    }
    return *store_;
}

WebKitWebView* DesktopPlatform::ShownView() const {
    // This is the overlay's main child; widgets laid over it are not returned, and the type check
    // covers a main child that is no web view.
    GtkWidget* child = overlay_ ? gtk_overlay_get_child(overlay_) : nullptr;
    return child && WEBKIT_IS_WEB_VIEW(child) ? WEBKIT_WEB_VIEW(child) : nullptr;
}

}  // namespace CoinShell::Backends::Desktop::Gtk
