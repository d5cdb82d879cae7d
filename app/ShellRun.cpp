#include "ShellRun.h"

#include <exception>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "BridgeLog.h"
#include "SceneAssembly.h"
#include "StartFailure.h"
#include "backends/desktop/gtk/HeadlessDisplay.h"
#include "backends/desktop/gtk/WebDriverAutomation.h"
#include "backends/desktop/gtk/WebSandbox.h"
#include "engine/Log.h"
#include "engine/StoredSettings.h"
#include "engine/Utf8.h"
#include "webview/WebViewClient.h"

namespace fs = std::filesystem;

namespace CoinShell::App {

namespace {

// How long a shell that refuses to be automated waits for the WebDriver server to reach it.
constexpr double REFUSED_SESSION_WAIT_SECONDS = 10.0;

// The bridge log of --bridge-log, or none without it.
StartResult<std::shared_ptr<BridgeLog>> OpenBridgeLog(const Arguments& a) {
    if (!a.bridgeLog) {
        return std::shared_ptr<BridgeLog>();
    }
    try {
        return std::make_shared<BridgeLog>(*a.bridgeLog, a.bridgeLogMaxBytes);
    } catch (const std::exception& error) {
        return StartFailure{error.what(), 2};
    }
}

// A virtual display of its own for a headless shell, else the desktop's, which must be there.
std::optional<StartFailure> OpenDisplay(bool headless, Backends::Desktop::Gtk::HeadlessDisplay& display) {
    if (headless) {
        try {
            display.Start();
        } catch (const std::exception& error) {
            return StartFailure{std::string("cannot run headless: ") + error.what(), 1};
        }
    } else if (!g_getenv("DISPLAY") && !g_getenv("WAYLAND_DISPLAY")) {
        return StartFailure{
            "there is no display to open (neither DISPLAY nor WAYLAND_DISPLAY is set): run it in a "
            "desktop session, or add --headless to run it under a virtual display of its own",
            1};
    }
    return std::nullopt;
}

}  // namespace

int RefuseUnaskedSession() {
    Fail(
        "a WebDriver server started this shell without --automation: add \"--automation\" to the args"
        " of webkitgtk:browserOptions",
        2);
    Backends::Desktop::Gtk::WebDriverAutomation::RefuseSession(REFUSED_SESSION_WAIT_SECONDS);
    return 2;
}

int RunShell(const char* program, const Arguments& a, ShellRunSettings run) {
    StartResult<std::shared_ptr<BridgeLog>> opened = OpenBridgeLog(a);
    if (!opened) {
        return Fail(opened.Failure());
    }
    const std::shared_ptr<BridgeLog> bridgeLog = *opened;
    Backends::Desktop::Gtk::HeadlessDisplay headless;
    if (auto failure = OpenDisplay(a.headless, headless)) {
        return Fail(*failure);
    }
    Backends::Desktop::Gtk::WatchForWebSandboxFailure();

    int status = 0;
    try {
        Backends::Desktop::Gtk::PostGate gate;
        SceneSettings scene{run.config, fs::absolute(run.folders.data), a.storeAnswer, bridgeLog};
        Backends::Desktop::Gtk::DesktopPlatform platform(run.platform, nullptr,
                                                         [&gate](auto work) { gate.Post(work); });
        // The log is set up before anything that may report a problem, so that the log file holds
        // the first errors too (a damaged settings database is found while the settings open).
        Engine::Log::SetIdleSink(&platform.Log());
        struct IdleSinkReset {  // NOLINT(cppcoreguidelines-special-member-functions): a local guard
            ~IdleSinkReset() { Engine::Log::SetIdleSink(nullptr); }
        } idleSinkReset;
        for (const std::string& warning : run.folders.warnings) {
            Engine::Log::Warning(warning);
        }
        try {
            platform.SetSettings(OpenSettings(scene.dataFolder));
        } catch (const Platform::SettingsError& error) {
            Engine::Log::Error(error.what());
            return 1;
        }
        PrepareServices(platform, scene, gate);
        // A refused automated shell stays until the server has reached it, so the client hears of the
        // refusal instead of waiting for a shell that is gone.
        Backends::Desktop::Gtk::WebDriverAutomation* automated = nullptr;
        run.shell.refused = [&automated] {
            if (automated) {
                automated->WaitForSession(REFUSED_SESSION_WAIT_SECONDS);
            }
        };
        bool pageLoaded = false;
        Backends::Desktop::Gtk::DesktopShell shell(platform, gate, run.shell, [&](Engine::Runtime& runtime) {
            AssembleScene(runtime, platform, scene);
            if (auto* host = runtime.FindFirstObjectByType<::WebViewClient>()) {
                host->onPageLoaded.Subscribe([&pageLoaded](const std::string&) { pageLoaded = true; });
            }
        });
        std::optional<Backends::Desktop::Gtk::WebDriverAutomation> automation;
        if (a.automation) {
            automation.emplace(
                "coin-shell", COIN_SHELL_VERSION, [&platform] { return platform.ShownView(); },
                [&platform] { return platform.Overlay() != nullptr; }, [&shell] { shell.Quit(); });
            automated = &*automation;
        }
        // GTK sees only the address: the options are ours.
        std::string name = program;
        // The address travels to a running shell as a D-Bus string, which must be UTF-8 (GLib would put
        // "[Invalid UTF-8]" in its place); replacing invalid bytes here gives the page the same text
        // whether the address launched this shell or reaches another one.
        std::string link = Engine::Utf8::Sanitize(a.link.value_or(""));
        char* gtkArgv[] = {name.data(), link.data(), nullptr};
        status = shell.Run(a.link ? 2 : 1, gtkArgv);
        if (status == 0 && a.exitAfter && !pageLoaded) {
            Engine::Log::Error("The page " + run.config.url + " never loaded");
            status = EXIT_PAGE_NOT_LOADED;
        }
    } catch (const std::exception& error) {
        status = Fail(error.what(), 1);
    }
    return status;
}

}  // namespace CoinShell::App
