#include "ArgumentCheck.h"

#include <optional>
#include <utility>

#include "backends/desktop/gtk/DesktopTestStore.h"

namespace CoinShell {

Engine::LogLevel ApplyLogLevels(const Arguments& a) {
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
    return stderrLevel;
}

StartResult<ScreenChoice> CheckArguments(const Arguments& a) {
    if (a.screenshot && !a.exitAfter) {
        return StartFailure{"--screenshot needs --exit-after", 2};
    }
    if (a.storeAnswer && !Engine::Desktop::StoreAnswer::ParseSequence(*a.storeAnswer)) {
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
    if (a.safeArea) {
        auto parsed = ParseSafeArea(*a.safeArea);
        if (!parsed) {
            return StartFailure{"--safe-area expects L,T,R,B with four whole numbers, not " + *a.safeArea, 2};
        }
        screen.insets = *parsed;
    }
    return screen;
}

}  // namespace CoinShell
