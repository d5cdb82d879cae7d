#pragma once

#include <span>
#include <string>
#include <string_view>

namespace CoinShell::Platform {

// Ordered by severity: a minimum level keeps that level and every one after it.
enum class LogLevel { Info, Warning, Error, Exception };

// Where log lines go. The running engine holds one sink; backends print, tests capture.
class LogSink {
public:
    virtual ~LogSink() = default;
    virtual void Write(LogLevel level, std::string_view text) = 0;
    // The line that is the pieces joined in order. A sink that copies every line anyway joins them
    // where it keeps the line, so that a page message's line costs its caller no buffer of its own.
    virtual void WriteJoined(LogLevel level, std::span<const std::string_view> pieces) {
        std::string line;
        for (std::string_view piece : pieces) {
            line.append(piece);
        }
        Write(level, line);
    }
};

}  // namespace CoinShell::Platform
