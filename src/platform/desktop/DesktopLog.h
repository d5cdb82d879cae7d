#pragma once

#include <fstream>
#include <mutex>
#include <optional>
#include <string>

#include "platform/Log.h"

namespace Engine::Desktop {

// Writes every line to standard error with its level and UTC time, and to a log file when one is given.
class DesktopLog : public LogSink {
public:
    // Throws std::runtime_error when the log file cannot be opened for appending.
    explicit DesktopLog(const std::optional<std::string>& logFile = std::nullopt);

    void Write(LogLevel level, std::string_view text) override;

    // The line as it is written: "2026-01-31T12:00:00.123Z info: text".
    static std::string FormatLine(LogLevel level, std::string_view text);

private:
    std::mutex mutex_;
    std::ofstream file_;
};

}  // namespace Engine::Desktop
