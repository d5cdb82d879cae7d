/*
 * Turns parsed options into log settings and a screen choice, and refuses option values that the
 * parser itself does not judge. ApplyLogLevels changes the log at once and hands the standard
 * error level back to its caller. CheckArguments stops at the first bad option with exit status 2,
 * or returns the screen.
 */
#include "ArgumentCheck.h"

#include <optional>
#include <utility>

#include "backends/desktop/gtk/DesktopTestStore.h"

namespace CoinShell::App {

Platform::LogLevel ApplyLogLevels(const Arguments& a) {
    const std::pair<const char*, Platform::LogLevel> levels[] = {
        {"info", Platform::LogLevel::Info},
        {"warning", Platform::LogLevel::Warning},
        {"error", Platform::LogLevel::Error},
        {"exception", Platform::LogLevel::Exception}};
    // With a log file, standard error (often the system journal) takes warnings and above only.
    Platform::LogLevel stderrLevel =
        a.logFile || a.stateLog ? Platform::LogLevel::Warning : Platform::LogLevel::Info;
    // An unset a.stderrLevel equals no name, so the default above stays; one that is given wins
    // over it, so a log file with --stderr-level info still yields Info.
    for (const auto& [name, level] : levels) {
        if (a.logLevel == name) {
            Engine::Log::SetLevel(level);
        }
        if (a.stderrLevel == name) {
            stderrLevel = level;
        }
    }
    // Zero becomes an empty optional, which stands for no limit; 8192 is passed on as 8192.
    Engine::Log::SetMaxLineBytes(a.logMaxLineBytes == 0 ? std::nullopt
                                                        : std::optional<std::size_t>(a.logMaxLineBytes));
    return stderrLevel;
}

StartResult<ScreenChoice> CheckArguments(const Arguments& a) {
    if (a.screenshot && !a.exitAfter) {
        return StartFailure{"--screenshot needs --exit-after", 2};
    }
    // Parsed here only to test the text; the resulting sequence is dropped.
    if (a.storeAnswer && !Backends::Desktop::Gtk::StoreAnswer::ParseSequence(*a.storeAnswer)) {
        return StartFailure{
            "unknown --store-answer " + *a.storeAnswer +
                " (approve, cancel, defer, defer:<N>s, defer:<N>ms or a failure reason such as"
                " PaymentDeclined, or several separated by commas)",
            2};
    }
    ScreenChoice screen;
    if (a.device) {
        screen.device = FindDevicePreset(*a.device);
        if (!screen.device) {
            return StartFailure{"unknown --device " + *a.device + " (known: " + DevicePresetNames() + ")", 2};
        }
        screen.insets = screen.device->insets;
    }
    // Read after the device, so that an explicit --safe-area replaces the preset's insets while
    // the preset itself stays chosen.
    if (a.safeArea) {
        auto parsed = ParseSafeArea(*a.safeArea);
        if (!parsed) {
            return StartFailure{"--safe-area expects L,T,R,B with four whole numbers, not " + *a.safeArea, 2};
        }
        screen.insets = *parsed;
    }
    return screen;
}

}  // namespace CoinShell::App
