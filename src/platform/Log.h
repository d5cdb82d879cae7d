#pragma once

#include <exception>
#include <string>
#include <string_view>

namespace Engine {

enum class LogLevel { Info, Warning, Error, Exception };

// Where log lines go. The running engine holds one sink; backends print, tests capture.
class LogSink {
public:
    virtual ~LogSink() = default;
    virtual void Write(LogLevel level, std::string_view text) = 0;
};

// The engine's log, reached statically as the system's code expects. Lines written while no
// engine runs go to standard error, so nothing is lost silently.
class Log {
public:
    static void Info(std::string_view text);
    static void Warning(std::string_view text);
    static void Error(std::string_view text);
    static void Exception(const std::exception& error);
    static void Exception(std::exception_ptr error);

    static std::string_view LevelName(LogLevel level);
    // The text an exception is logged with: its type-independent message.
    static std::string Describe(std::exception_ptr error);
};

}  // namespace Engine
