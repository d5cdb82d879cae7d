#pragma once

#include <string_view>

namespace Engine {

// Ordered by severity: a minimum level keeps that level and every one after it.
enum class LogLevel { Info, Warning, Error, Exception };

// Where log lines go. The running engine holds one sink; backends print, tests capture.
class LogSink {
public:
    virtual ~LogSink() = default;
    virtual void Write(LogLevel level, std::string_view text) = 0;
};

}  // namespace Engine
