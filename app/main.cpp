#include <glib.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <system_error>

#include "Config.h"
#include "ManualPage.h"
#include "Options.h"
#include "SceneAssembly.h"
#include "XdgFolders.h"
#include "backends/desktop/gtk/DesktopPlatform.h"
#include "backends/desktop/gtk/DesktopShell.h"
#include "backends/desktop/gtk/HeadlessDisplay.h"
#include "backends/desktop/gtk/WebDriverAutomation.h"
#include "backends/desktop/gtk/WebSandbox.h"
#include "engine/Log.h"
#include "engine/StoredSettings.h"
#include "engine/Utf8.h"
#include "webview/WebViewClient.h"

namespace fs = std::filesystem;
using namespace CoinShell;
using namespace Engine::Desktop;

namespace {

struct Arguments {
    std::optional<std::string> link;
    std::optional<std::string> url;
    std::optional<std::string> config;
    std::optional<std::string> dataDir;
    std::optional<std::string> assetsDir;
    std::optional<std::string> storeAnswer;
    std::optional<std::string> safeArea;
    std::optional<std::string> device;
    bool inspector = false;
    std::optional<std::string> logFile;
    std::string logLevel = "info";
    std::size_t logMaxLineBytes = 8192;
    std::uint64_t logFileMaxBytes = LogFileLimits::DEFAULT_MAX_BYTES;
    unsigned logFileCount = LogFileLimits::DEFAULT_FILES;
    std::optional<std::string> screenshot;
    std::optional<double> exitAfter;
    bool headless = false;
    bool automation = false;
    std::optional<std::string> bridgeLog;
    std::uint64_t bridgeLogMaxBytes = BridgeLog::DEFAULT_MAX_BYTES;
    std::optional<std::string> stderrLevel;
    bool stateLog = false;
};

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

// The exit status of a timed run (--exit-after) whose page never loaded, so that CI notices.
constexpr int EXIT_PAGE_NOT_LOADED = 3;

// How long a shell that refuses to be automated waits for the WebDriver server to reach it.
constexpr double REFUSED_SESSION_WAIT_SECONDS = 10.0;

int Fail(const std::string& message, int status) {
    std::cerr << "coin-shell: " << message << '\n';
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App cli{"coin-shell: the native host of the coin mini game page"};
    Arguments a;
    cli.set_version_flag("--version", std::string("coin-shell ") + COIN_SHELL_VERSION);
    cli.add_option("link", a.link, "An address to open; handed to a running shell as a deep link");
    cli.add_option("--url", a.url, "The page address or the packaged page's file name (overrides Url)");
    cli.add_option("--config", a.config, "The configuration file (default: config.json in the data folder)");
    cli.add_option("--data-dir", a.dataDir, "The folder for settings, the test store and the cache");
    cli.add_option("--assets-dir", a.assetsDir, "The folder of the packaged page files");
    cli.add_option(
        "--store-answer", a.storeAnswer,
        "Answer purchases without a dialog: approve, cancel, defer (approved 2 s later), "
        "defer:<N>s or defer:<N>ms (approved after that wait, also across restarts) or a "
        "failure reason; a comma-separated list answers the purchases in order, the last one repeating");
    cli.add_option("--safe-area", a.safeArea, "Safe-area insets L,T,R,B in device pixels");
    std::string presets;
    for (const auto& preset : DevicePresets()) {
        presets += presets.empty() ? preset.name : std::string(", ") + preset.name;
    }
    cli.add_option("--device", a.device, "Imitate a phone's screen: " + presets);
    cli.add_flag("--inspector", a.inspector, "Turn on the web inspector (Inspect Element)");
    cli.add_option("--log-file", a.logFile, "Also write the log to this file");
    cli.add_flag("--state-log", a.stateLog,
                 "Write the log to $XDG_STATE_HOME/coin-shell/log (rotated), as the desktop entry does");
    cli.add_option("--log-file-max-bytes", a.logFileMaxBytes,
                   "Past this size the log file is renamed to FILE.1 and a new one started (0: never)")
        ->capture_default_str();
    cli.add_option("--log-file-count", a.logFileCount, "Log files kept, the current one included")
        ->check(CLI::Range(1u, 100u))
        ->capture_default_str();
    cli.add_option("--log-level", a.logLevel, "The least level logged: info, warning, error or exception")
        ->check(CLI::IsMember({"info", "warning", "error", "exception"}))
        ->capture_default_str();
    cli.add_option("--stderr-level", a.stderrLevel,
                   "The least level written to standard error (default: warning with a log file, else info)")
        ->check(CLI::IsMember({"info", "warning", "error", "exception"}));
    cli.add_option("--log-max-line-bytes", a.logMaxLineBytes,
                   "Longer log lines keep their start and the count of bytes left out (0: whole lines)")
        ->capture_default_str();
    cli.add_option("--screenshot", a.screenshot,
                   "Write a PNG of the window to FILE before exiting (needs --exit-after); waits for the "
                   "page to be drawn at most " +
                       std::to_string(SCREENSHOT_WAIT_SECONDS) + " s past SECONDS");
    cli.add_option("--exit-after", a.exitAfter,
                   "Quit after SECONDS; the exit status is " + std::to_string(EXIT_PAGE_NOT_LOADED) +
                       " when the page never loaded")
        ->check(CLI::PositiveNumber);
    cli.add_flag("--headless", a.headless, "Run under a virtual display and session bus of its own");
    cli.add_flag("--automation", a.automation,
                 "Let a WebDriver server (WebKitWebDriver) drive the page; the shell ends with the session");
    cli.add_option("--bridge-log", a.bridgeLog,
                   "Write one JSON line per page message, in either direction, to this file");
    cli.add_option("--bridge-log-max-bytes", a.bridgeLogMaxBytes,
                   "Past this size the bridge log is renamed to FILE.1 and a new one started (0: never)")
        ->capture_default_str();
    // The manual page is made from the options above by the build, so that it says what --help says.
    bool manualPage = false;
    cli.add_flag("--manual-page", manualPage, "Print the manual page (roff) and exit")->group("");
    CLI11_PARSE(cli, argc, argv);
    if (manualPage) {
        std::cout << ManualPage(cli, COIN_SHELL_VERSION);
        return 0;
    }
    if (!a.automation && WebDriverAutomation::StartedByServer()) {
        Fail(
            "a WebDriver server started this shell without --automation: add \"--automation\" to the args"
            " of webkitgtk:browserOptions",
            2);
        WebDriverAutomation::RefuseSession(REFUSED_SESSION_WAIT_SECONDS);
        return 2;
    }

    const std::pair<const char*, Engine::LogLevel> levels[] = {{"info", Engine::LogLevel::Info},
                                                               {"warning", Engine::LogLevel::Warning},
                                                               {"error", Engine::LogLevel::Error},
                                                               {"exception", Engine::LogLevel::Exception}};
    // With a log file, standard error (often the system journal) takes warnings and above only.
    Engine::LogLevel stderrLevel =
        a.logFile || a.stateLog ? Engine::LogLevel::Warning : Engine::LogLevel::Info;
    for (const auto& [name, level] : levels) {
        if (a.logLevel == name) {
            Engine::Log::SetLevel(level);
        }
        if (a.stderrLevel == name) {
            stderrLevel = level;
        }
    }
    Engine::Log::SetMaxLineBytes(a.logMaxLineBytes == 0 ? std::nullopt
                                                        : std::optional<std::size_t>(a.logMaxLineBytes));

    if (a.screenshot && !a.exitAfter) {
        return Fail("--screenshot needs --exit-after", 2);
    }
    if (a.storeAnswer && !StoreAnswer::ParseSequence(*a.storeAnswer)) {
        return Fail("unknown --store-answer " + *a.storeAnswer +
                        " (approve, cancel, defer, defer:<N>s, defer:<N>ms or a failure reason such as"
                        " PaymentDeclined, or several separated by commas)",
                    2);
    }
    SafeAreaInsets insets;
    ShellOptions shellOptions;
    if (a.device) {
        const DevicePreset* preset = FindDevicePreset(*a.device);
        if (!preset) {
            return Fail("unknown --device " + *a.device + " (known: " + presets + ")", 2);
        }
        shellOptions.width = preset->width;
        shellOptions.height = preset->height;
        insets = preset->insets;
    }
    if (a.safeArea) {
        auto parsed = ParseSafeArea(*a.safeArea);
        if (!parsed) {
            return Fail("--safe-area expects L,T,R,B with four whole numbers, not " + *a.safeArea, 2);
        }
        insets = *parsed;
    }

    const fs::path home = g_get_home_dir();
    const XdgFolder xdgData =
        XdgBaseFolder("XDG_DATA_HOME", std::getenv("XDG_DATA_HOME"), home, ".local/share");
    const XdgFolder xdgCache = XdgBaseFolder("XDG_CACHE_HOME", std::getenv("XDG_CACHE_HOME"), home, ".cache");
    const XdgFolder xdgState =
        XdgBaseFolder("XDG_STATE_HOME", std::getenv("XDG_STATE_HOME"), home, ".local/state");
    const fs::path dataFolder = a.dataDir ? fs::path(*a.dataDir) : xdgData.path / "coin-shell";
    const fs::path cacheFolder = a.dataDir ? dataFolder / "cache" : xdgCache.path / "coin-shell";
    if (a.stateLog && !a.logFile) {
        std::error_code madeState;
        fs::create_directories(xdgState.path / "coin-shell", madeState);
        a.logFile = (xdgState.path / "coin-shell" / "log").string();
    }
    for (const auto& [name, folder] : {std::pair{"data", dataFolder}, std::pair{"cache", cacheFolder}}) {
        std::error_code made;
        fs::create_directories(folder, made);
        if (made) {
            return Fail("cannot create the " + std::string(name) + " folder " + folder.string() + ": " +
                            made.message() + "; make it a writable folder or choose another with --data-dir",
                        1);
        }
    }

    ShellConfig config;
    try {
        if (a.config) {
            config = LoadConfig(*a.config);
        } else if (const fs::path found = dataFolder / "config.json"; fs::exists(found)) {
            // Only a file given by name may be a pipe; one found in the data folder that is not a
            // regular file (a FIFO would block the start for ever) is refused before it is opened.
            if (!fs::is_regular_file(found)) {
                throw ConfigError("configuration file " + found.string() +
                                  ": cannot read: not a regular file");
            }
            config = LoadConfig(found);
        }
    } catch (const ConfigError& error) {
        return Fail(error.what(), 2);
    }
    if (a.url) {
        config.url = *a.url;
    }

    std::shared_ptr<BridgeLog> bridgeLog;
    if (a.bridgeLog) {
        try {
            bridgeLog = std::make_shared<BridgeLog>(*a.bridgeLog, a.bridgeLogMaxBytes);
        } catch (const std::exception& error) {
            return Fail(error.what(), 2);
        }
    }

    HeadlessDisplay headless;
    if (a.headless) {
        try {
            headless.Start();
        } catch (const std::exception& error) {
            return Fail(std::string("cannot run headless: ") + error.what(), 1);
        }
    } else if (!g_getenv("DISPLAY") && !g_getenv("WAYLAND_DISPLAY")) {
        return Fail(
            "there is no display to open (neither DISPLAY nor WAYLAND_DISPLAY is set): run it in a "
            "desktop session, or add --headless to run it under a virtual display of its own",
            1);
    }
    WatchForWebSandboxFailure();

    DesktopPlatformSettings settings;
    settings.logFile = a.logFile;
    settings.logFileLimits = {a.logFileMaxBytes, a.logFileCount};
    settings.stderrLevel = stderrLevel;
    settings.assetFolder = a.assetsDir ? fs::absolute(*a.assetsDir).string() : DefaultAssetFolder();
    settings.cacheFolder = fs::absolute(cacheFolder).string();
    // The page's web data belongs to the data folder, so a fresh data folder is a fresh page.
    settings.webDataFolder = fs::absolute(dataFolder / "web-data").string();
    settings.webCacheFolder = fs::absolute(dataFolder / "web-cache").string();
    settings.insets = insets;
    settings.developerExtras = a.inspector;
    settings.automated = a.automation;
    shellOptions.applicationId =
        ApplicationIdFor(a.dataDir ? std::optional(fs::absolute(*a.dataDir).string()) : std::nullopt);
    shellOptions.exitAfterSeconds = a.exitAfter;
    // Absolute, so that the log says where the picture went whatever the working folder was.
    shellOptions.screenshotFile =
        a.screenshot ? std::optional(fs::absolute(*a.screenshot).string()) : std::nullopt;
    shellOptions.primaryOnly = a.automation;

    int status = 0;
    try {
        PostGate gate;
        SceneSettings scene{config, fs::absolute(dataFolder), a.storeAnswer, bridgeLog};
        DesktopPlatform platform(settings, nullptr, [&gate](auto work) { gate.Post(work); });
        // The log is set up before anything that may report a problem, so that the log file holds
        // the first errors too (a damaged settings database is found while the settings open).
        Engine::Log::SetIdleSink(&platform.Log());
        struct IdleSinkReset {  // NOLINT(cppcoreguidelines-special-member-functions): a local guard
            ~IdleSinkReset() { Engine::Log::SetIdleSink(nullptr); }
        } idleSinkReset;
        for (const XdgFolder* folder : {&xdgData, &xdgCache, &xdgState}) {
            const bool used = folder == &xdgState ? a.stateLog : !a.dataDir;
            if (folder->warning && used) {
                Engine::Log::Warning(*folder->warning);
            }
        }
        try {
            platform.SetSettings(OpenSettings(scene.dataFolder));
        } catch (const Engine::SettingsError& error) {
            Engine::Log::Error(error.what());
            return 1;
        }
        PrepareServices(platform, scene, gate);
        // A refused automated shell stays until the server has reached it, so the client hears of the
        // refusal instead of waiting for a shell that is gone.
        WebDriverAutomation* automated = nullptr;
        shellOptions.refused = [&automated] {
            if (automated) {
                automated->WaitForSession(REFUSED_SESSION_WAIT_SECONDS);
            }
        };
        bool pageLoaded = false;
        DesktopShell shell(platform, gate, shellOptions, [&](Engine::Runtime& runtime) {
            AssembleScene(runtime, platform, scene);
            if (auto* host = runtime.FindFirstObjectByType<::WebViewClient>()) {
                host->onPageLoaded.Subscribe([&pageLoaded](const std::string&) { pageLoaded = true; });
            }
        });
        std::optional<WebDriverAutomation> automation;
        if (a.automation) {
            automation.emplace(
                "coin-shell", COIN_SHELL_VERSION,
                [&platform]() -> WebKitWebView* {
                    GtkOverlay* overlay = platform.Overlay();
                    GtkWidget* child = overlay ? gtk_overlay_get_child(overlay) : nullptr;
                    return child && WEBKIT_IS_WEB_VIEW(child) ? WEBKIT_WEB_VIEW(child) : nullptr;
                },
                [&platform] { return platform.Overlay() != nullptr; }, [&shell] { shell.Quit(); });
            automated = &*automation;
        }
        // GTK sees only the address: the options are ours.
        std::string program = argv[0];
        // The address travels to a running shell as a D-Bus string, which must be UTF-8 (GLib would put
        // "[Invalid UTF-8]" in its place); replacing invalid bytes here gives the page the same text
        // whether the address launched this shell or reaches another one.
        std::string link = Engine::Utf8::Sanitize(a.link.value_or(""));
        char* gtkArgv[] = {program.data(), link.data(), nullptr};
        status = shell.Run(a.link ? 2 : 1, gtkArgv);
        if (status == 0 && a.exitAfter && !pageLoaded) {
            Engine::Log::Error("The page " + config.url + " never loaded");
            status = EXIT_PAGE_NOT_LOADED;
        }
    } catch (const std::exception& error) {
        status = Fail(error.what(), 1);
    }
    return status;
}
