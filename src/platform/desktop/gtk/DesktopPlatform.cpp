/*
 * Owns the desktop services and ties them to one GTK window at a time. AttachWindow passes the
 * window or its overlay to the device, the store if there is one, and the UI; DetachWindow clears
 * it from the same three. Web views can be created only between these two calls, because each is
 * placed in the attached overlay.
 */
#include "platform/desktop/gtk/DesktopPlatform.h"

#include <stdexcept>

namespace Engine::Desktop {

DesktopPlatform::DesktopPlatform(const DesktopPlatformSettings& settings,
                                 std::unique_ptr<SettingsStore> store, PostFunction post)
    : log_(settings.logFile, settings.logFileLimits),
      settings_(std::move(store)),
      http_(std::move(post)),
      device_(settings.assetFolder, settings.cacheFolder, settings.insets),
      webViewSettings_{settings.cacheFolder, settings.developerExtras} {}

DesktopPlatform::~DesktopPlatform() {
    // Stopped in the destructor body, so that this happens while every member still exists.
    http_.Stop();
}

void DesktopPlatform::AttachWindow(GtkApplication* application, GtkWindow* window, GtkOverlay* overlay) {
    overlay_ = overlay;
    device_.AttachWindow(application, window);
    if (store_) {
        store_->SetParentWindow(window);
    }
    ui_.SetOverlay(overlay);
}

void DesktopPlatform::DetachWindow() {
    device_.DetachWindow();
    if (store_) {
        store_->SetParentWindow(nullptr);
    }
    ui_.SetOverlay(nullptr);
    overlay_ = nullptr;
}

std::unique_ptr<WebViewBackend> DesktopPlatform::CreateWebView(WebViewObject& owner) {
    // overlay_ also serves as the mark of an open window: it is null after DetachWindow.
    if (!overlay_) {
        throw std::logic_error("the window is not open");
    }
    return std::make_unique<WebKitWebViewBackend>(owner, overlay_, webViewSettings_);
}

AttributionSdk& DesktopPlatform::GetAttribution() {
    if (!attribution_) {
        throw std::logic_error("no attribution SDK is set");
    }
    return *attribution_;
}

}  // namespace Engine::Desktop

namespace Engine::Desktop {

StoreService& DesktopPlatform::GetStore() {
    if (!store_) {
        throw std::logic_error("no store is set");
    }
    return *store_;
}

}  // namespace Engine::Desktop
