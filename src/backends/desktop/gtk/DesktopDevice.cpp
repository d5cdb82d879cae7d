#include "backends/desktop/gtk/DesktopDevice.h"

#include <gio/gio.h>

#include <ctime>
#include <string>

#include "engine/Log.h"

namespace CoinShell::Backends::Desktop::Gtk {

namespace {
void OnLaunched(GObject* /*source*/, GAsyncResult* result, gpointer data) {
    auto* url = static_cast<char*>(data);
    GError* error = nullptr;
    if (!g_app_info_launch_default_for_uri_finish(result, &error)) {
        // GIO says only "Operation not supported" when the desktop has no handler for the scheme.
        const std::string text(url);
        const std::string reason =
            g_error_matches(error, G_IO_ERROR, G_IO_ERROR_NOT_SUPPORTED)
                ? "no program opens " + text.substr(0, text.find(':')) + " links on this desktop"
                : (error ? error->message : "unknown error");
        Engine::Log::Warning("OpenURL failed: " + text + ": " + reason);
        g_clear_error(&error);
    }
    g_free(url);
}
}  // namespace

DesktopDevice::DesktopDevice(std::string assetFolder, std::string cacheFolder, SafeAreaInsets insets)
    : assetFolder_(std::move(assetFolder)), cacheFolder_(std::move(cacheFolder)), insets_(insets) {}

DesktopDevice::~DesktopDevice() {
    // An attached application must still be alive here, as a held inhibition is released through
    // it.
    DetachWindow();
}

void DesktopDevice::AttachWindow(GtkApplication* application, GtkWindow* window) {
    application_ = application;
    window_ = window;
    UpdateInhibit();
}

void DesktopDevice::DetachWindow() {
    if (application_ && inhibitCookie_ != 0) {
        gtk_application_uninhibit(application_, inhibitCookie_);
    }
    // Zero means that no inhibition is held. sleepTimeout_ is kept, so a later AttachWindow asks
    // for the inhibition again.
    inhibitCookie_ = 0;
    application_ = nullptr;
    window_ = nullptr;
}

int DesktopDevice::ScaleFactor() const {
    return window_ ? gtk_widget_get_scale_factor(GTK_WIDGET(window_)) : 1;
}

int DesktopDevice::ScreenWidth() const {
    if (!window_) {
        return 0;
    }
    // GTK reports 0 before the first layout, so the default size stands in. Both are in logical
    // units: 400 at scale factor 2 gives 800 device pixels.
    int width = gtk_widget_get_width(GTK_WIDGET(window_));
    if (width <= 0) {
        int height = 0;
        gtk_window_get_default_size(window_, &width, &height);
    }
    return width * ScaleFactor();
}

int DesktopDevice::ScreenHeight() const {
    if (!window_) {
        return 0;
    }
    int height = gtk_widget_get_height(GTK_WIDGET(window_));
    if (height <= 0) {
        int width = 0;
        gtk_window_get_default_size(window_, &width, &height);
    }
    return height * ScaleFactor();
}

Platform::Rect DesktopDevice::SafeArea() const {
    const float width = static_cast<float>(ScreenWidth());
    const float height = static_cast<float>(ScreenHeight());
    // The origin is the bottom-left corner, so the bottom inset is the rectangle's y.
    return Platform::Rect{static_cast<float>(insets_.left), static_cast<float>(insets_.bottom),
                          width - static_cast<float>(insets_.left + insets_.right),
                          height - static_cast<float>(insets_.top + insets_.bottom)};
}

void DesktopDevice::SetSleepTimeout(int value) {
    sleepTimeout_ = value;
    UpdateInhibit();
}

void DesktopDevice::UpdateInhibit() {
    if (!application_) {
        return;
    }
    const bool wanted = sleepTimeout_ == Platform::SLEEP_TIMEOUT_NEVER_SLEEP;
    if (wanted && inhibitCookie_ == 0) {
        inhibitCookie_ = gtk_application_inhibit(application_, window_, GTK_APPLICATION_INHIBIT_IDLE,
                                                 "The game is running");
    } else if (!wanted && inhibitCookie_ != 0) {
        gtk_application_uninhibit(application_, inhibitCookie_);
        inhibitCookie_ = 0;
    }
}

std::tm DesktopDevice::LocalTime() const {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return local;
}

Platform::NetworkReachability DesktopDevice::ReachabilityOf(bool available, bool metered) {
    if (!available) {
        return Platform::NetworkReachability::NotReachable;
    }
    return metered ? Platform::NetworkReachability::ReachableViaCarrierDataNetwork
                   : Platform::NetworkReachability::ReachableViaLocalAreaNetwork;
}

Platform::NetworkReachability DesktopDevice::Reachability() const {
    GNetworkMonitor* monitor = g_network_monitor_get_default();
    return ReachabilityOf(g_network_monitor_get_network_available(monitor),
                          g_network_monitor_get_network_metered(monitor));
}

// Returns before the launch is done, so OnLaunched gets its own copy of the address; a failure
// shows only as a warning in the log.
void DesktopDevice::OpenURL(const std::string& url) {
    // GIO picks the handler registered for the scheme; nothing here passes through a shell.
    g_app_info_launch_default_for_uri_async(url.c_str(), nullptr, nullptr, OnLaunched, g_strdup(url.c_str()));
}

}  // namespace CoinShell::Backends::Desktop::Gtk
