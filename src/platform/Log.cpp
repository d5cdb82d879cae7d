#include "platform/Log.h"

#include <iostream>

#include "platform/Runtime.h"

namespace Engine {

namespace {
void Write(LogLevel level, std::string_view text) {
    if (auto* runtime = Runtime::Current()) {
        runtime->GetPlatform().GetLog().Write(level, text);
    } else {
        std::cerr << Log::LevelName(level) << ": " << text << '\n';
    }
}
}  // namespace

void Log::Info(std::string_view text) { Write(LogLevel::Info, text); }
void Log::Warning(std::string_view text) { Write(LogLevel::Warning, text); }
void Log::Error(std::string_view text) { Write(LogLevel::Error, text); }
void Log::Exception(const std::exception& error) { Write(LogLevel::Exception, error.what()); }
void Log::Exception(std::exception_ptr error) { Write(LogLevel::Exception, Describe(error)); }

std::string_view Log::LevelName(LogLevel level) {
    switch (level) {
        case LogLevel::Info:
            return "info";
        case LogLevel::Warning:
            return "warning";
        case LogLevel::Error:
            return "error";
        case LogLevel::Exception:
            return "exception";
    }
    return "?";
}

std::string Log::Describe(std::exception_ptr error) {
    if (!error) {
        return "unknown exception";
    }
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "unknown exception";
    }
}

}  // namespace Engine
