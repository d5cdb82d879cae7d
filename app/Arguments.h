/*
 * Holds the raw values of the command line between parsing and use. An empty optional means that
 * the option was not given, which code such as CheckArguments tests. The plain numbers and
 * logLevel start with the defaults that --help prints, so changing an initialiser here changes the
 * help text as well.
 */
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "BridgeLog.h"
#include "backends/desktop/LogFile.h"

namespace CoinShell::App {

// The exit status of a timed run (--exit-after) whose page never loaded, so that CI notices.
inline constexpr int EXIT_PAGE_NOT_LOADED = 3;

// The command line as given.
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
    std::uint64_t logFileMaxBytes = Backends::Desktop::LogFileLimits::DEFAULT_MAX_BYTES;
    unsigned logFileCount = Backends::Desktop::LogFileLimits::DEFAULT_FILES;
    std::optional<std::string> screenshot;
    // Fractions are allowed, as in 0.5; a screenshot is refused while this is empty.
    std::optional<double> exitAfter;
    bool headless = false;
    bool automation = false;
    std::optional<std::string> bridgeLog;
    std::uint64_t bridgeLogMaxBytes = BridgeLog::DEFAULT_MAX_BYTES;
    // Empty lets ApplyLogLevels pick the level.
    std::optional<std::string> stderrLevel;
    bool stateLog = false;
    bool manualPage = false;
};

}  // namespace CoinShell::App
