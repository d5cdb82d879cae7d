#pragma once

#include <gtk/gtk.h>

#include <memory>
#include <optional>
#include <string>

#include "backends/desktop/DesktopLog.h"
#include "backends/desktop/gtk/CurlHttpClient.h"
#include "backends/desktop/gtk/DesktopDevice.h"
#include "backends/desktop/gtk/DesktopTestStore.h"
#include "backends/desktop/gtk/GtkUiHost.h"
#include "backends/desktop/gtk/WebKitWebViewBackend.h"
#include "engine/store/StoreService.h"
#include "platform/AttributionSdk.h"
#include "platform/Platform.h"

namespace CoinShell::Backends::Desktop::Gtk {

struct DesktopPlatformSettings {
    std::optional<std::string> logFile;
    LogFileLimits logFileLimits;
    // The least level written to standard error.
    Platform::LogLevel stderrLevel = Platform::LogLevel::Info;
    std::string assetFolder;
    std::string cacheFolder;
    // The web view's website data (local storage, cookies, databases, HSTS) and its cache; without
    // a data folder they are kept in memory only.
    std::string webDataFolder;
    std::string webCacheFolder;
    SafeAreaInsets insets;
    bool developerExtras = false;
    bool automated = false;
};

// The real Linux platform: GTK window and labels, WebKit web views, libcurl, GIO, and the stored
// settings and attribution SDK handed to it.
class DesktopPlatform : public Platform::Services, public Engine::Store::StoreProvider {
public:
    using PostFunction = CurlHttpClient::PostFunction;

    DesktopPlatform(const DesktopPlatformSettings& settings, std::unique_ptr<Platform::SettingsStore> store,
                    PostFunction post);
    ~DesktopPlatform() override;

    Platform::LogSink& GetLog() override { return log_; }
    Platform::SettingsStore& GetSettings() override { return *settings_; }
    Platform::HttpClient& GetHttp() override { return http_; }
    Platform::Device& GetDevice() override { return device_; }
    const Platform::Culture& GetCulture() const override { return culture_; }
    Platform::UiHost* GetUi() override { return &ui_; }
    std::unique_ptr<Platform::WebViewBackend> CreateWebView(Platform::WebViewHost& owner) override;
    Platform::AttributionSdk& GetAttribution() override;
    Engine::Store::StoreService& GetStore() override;

    // The stored settings may be opened after the platform, so that their errors reach its log.
    void SetSettings(std::unique_ptr<Platform::SettingsStore> store) { settings_ = std::move(store); }
    void SetAttribution(std::unique_ptr<Platform::AttributionSdk> sdk) { attribution_ = std::move(sdk); }
    void SetStore(std::unique_ptr<DesktopTestStore> store) { store_ = std::move(store); }
    void AttachWindow(GtkApplication* application, GtkWindow* window, GtkOverlay* overlay);
    void DetachWindow();

    DesktopDevice& Desktop() { return device_; }
    DesktopLog& Log() { return log_; }
    GtkUiHost& Ui() { return ui_; }
    CurlHttpClient& Curl() { return http_; }
    // The overlay that holds the web view and the labels while the window is open.
    GtkOverlay* Overlay() const { return overlay_; }
    // The web view the window shows, or none while there is no window or no view in it.
    WebKitWebView* ShownView() const;

private:
    DesktopLog log_;
    std::unique_ptr<Platform::SettingsStore> settings_;
    CurlHttpClient http_;
    DesktopDevice device_;
    GtkUiHost ui_;
    Platform::Culture culture_;
    std::unique_ptr<Platform::AttributionSdk> attribution_;
    std::unique_ptr<DesktopTestStore> store_;
    WebViewSettings webViewSettings_;
    std::string webDataFolder_;
    std::string webCacheFolder_;
    WebKitNetworkSession* networkSession_ = nullptr;
    GtkOverlay* overlay_ = nullptr;
};

}  // namespace CoinShell::Backends::Desktop::Gtk
