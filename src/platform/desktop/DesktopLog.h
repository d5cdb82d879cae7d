#pragma once

#include <fstream>
#include <mutex>
#include <optional>
#include <string>

#include "platform/Log.h"

namespace Engine::Desktop {

// Writes every line to standard error with its level and UTC time, and to a log file when one is given.
// Buffered, information lines wait for the next Flush (the shell flushes once a frame), so a burst of
// page messages costs one write a frame instead of one a line; warnings and errors are written at once.
class DesktopLog : public LogSink {
public:
    // Throws std::runtime_error when the log file cannot be opened for appending.
    explicit DesktopLog(const std::optional<std::string>& logFile = std::nullopt);
    ~DesktopLog() override;

    void Write(LogLevel level, std::string_view text) override;
    void SetBuffered(bool buffered);
    void Flush();

    // The line as it is written: "2026-01-31T12:00:00.123Z info: text".
    static std::string FormatLine(LogLevel level, std::string_view text);

private:
    // Past this many waiting bytes a line is written at once, whatever the frame.
    static constexpr std::size_t MAX_BUFFERED_BYTES = 256 * 1024;
    void FlushLocked();

    std::mutex mutex_;
    std::ofstream file_;
    std::string pending_;
    bool buffered_ = false;
};

}  // namespace Engine::Desktop
