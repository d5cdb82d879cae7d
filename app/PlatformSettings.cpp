#include "PlatformSettings.h"

#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

namespace fs = std::filesystem;

namespace CoinShell::App {

namespace {

// The bundled page: the one beside the sources when the program runs from its build folder, the
// installed one (found from the program's own place, so that any install prefix works) otherwise.
std::string DefaultAssetFolder() {
    std::error_code error;
    const fs::path self = fs::read_symlink("/proc/self/exe", error);
    if (error) {
        return (fs::path("/usr/local") / COIN_INSTALLED_PAGE_DIR).string();
    }
    const std::string build = COIN_BUILD_DIR;
    if (self.string().starts_with(build + "/")) {
        return COIN_SOURCE_PAGE_DIR;
    }
    return (self.parent_path().parent_path() / COIN_INSTALLED_PAGE_DIR).lexically_normal().string();
}

}  // namespace

Backends::Desktop::Gtk::DesktopPlatformSettings PlatformSettingsFor(const Arguments& a,
                                                                    const ShellFolders& folders,
                                                                    const ScreenChoice& screen,
                                                                    Platform::LogLevel stderrLevel) {
    Backends::Desktop::Gtk::DesktopPlatformSettings settings;
    settings.logFile = folders.logFile;
    settings.logFileLimits = {a.logFileMaxBytes, a.logFileCount};
    settings.stderrLevel = stderrLevel;
    settings.assetFolder = a.assetsDir ? fs::absolute(*a.assetsDir).string() : DefaultAssetFolder();
    settings.cacheFolder = fs::absolute(folders.cache).string();
    // The page's web data belongs to the data folder, so a fresh data folder is a fresh page.
    settings.webDataFolder = fs::absolute(folders.data / "web-data").string();
    settings.webCacheFolder = fs::absolute(folders.data / "web-cache").string();
    settings.insets = screen.insets;
    settings.developerExtras = a.inspector;
    settings.automated = a.automation;
    return settings;
}

Backends::Desktop::Gtk::ShellOptions ShellOptionsFor(const Arguments& a, const ScreenChoice& screen) {
    Backends::Desktop::Gtk::ShellOptions options;
    if (screen.device) {
        options.width = screen.device->width;
        options.height = screen.device->height;
    }
    options.applicationId =
        ApplicationIdFor(a.dataDir ? std::optional(fs::absolute(*a.dataDir).string()) : std::nullopt);
    options.exitAfterSeconds = a.exitAfter;
    // Absolute, so that the log says where the picture went whatever the working folder was.
    options.screenshotFile =
        a.screenshot ? std::optional(fs::absolute(*a.screenshot).string()) : std::nullopt;
    options.primaryOnly = a.automation;
    return options;
}

}  // namespace CoinShell::App
