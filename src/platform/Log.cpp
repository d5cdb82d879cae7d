/*
 * Filters log lines by level, cuts long ones and passes them to the running engine's sink, or to
 * standard error when no engine runs. The public logging calls all go through one internal Write,
 * which reads the level and the length limit from process-wide atomics. Both can therefore change
 * while other threads log.
 */
#include "platform/Log.h"

#include <atomic>
#include <iostream>
#include <limits>

#include "platform/Runtime.h"

namespace Engine {

namespace {
// Stands for "no limit": no text is longer, so the size test in Write needs no special case.
constexpr std::size_t UNLIMITED = std::numeric_limits<std::size_t>::max();

std::atomic<int> minimumLevel{static_cast<int>(LogLevel::Info)};
std::atomic<std::size_t> maxLineBytes{Log::DEFAULT_MAX_LINE_BYTES};

void Write(LogLevel level, std::string_view text) {
    if (!Log::IsEnabled(level)) {
        return;
    }
    // Declared outside the if because text may view this buffer until the sink returns.
    std::string shortened;
    const std::size_t cap = maxLineBytes.load(std::memory_order_relaxed);
    if (text.size() > cap) {
        text = Log::Shorten(text, cap, shortened);
    }
    if (auto* runtime = Runtime::Current()) {
        runtime->GetPlatform().GetLog().Write(level, text);
    } else {
        std::cerr << Log::LevelName(level) << ": " << text << '\n';
    }
}

bool IsContinuationByte(char byte) {
    // UTF-8 continuation bytes have 10 as their top bits: 0xA9 gives 0x80 and matches, while the
    // lead byte 0xC3 gives 0xC0 and does not.
    return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}
}  // namespace

void Log::Info(std::string_view text) {
    Write(LogLevel::Info, text);
}
void Log::Warning(std::string_view text) {
    Write(LogLevel::Warning, text);
}
void Log::Error(std::string_view text) {
    Write(LogLevel::Error, text);
}
void Log::Exception(const std::exception& error) {
    Write(LogLevel::Exception, error.what());
}
void Log::Exception(std::exception_ptr error) {
    Write(LogLevel::Exception, Describe(error));
}

void Log::SetLevel(LogLevel minimum) {
    minimumLevel.store(static_cast<int>(minimum), std::memory_order_relaxed);
}

LogLevel Log::GetLevel() {
    return static_cast<LogLevel>(minimumLevel.load(std::memory_order_relaxed));
}

bool Log::IsEnabled(LogLevel level) {
    return static_cast<int>(level) >= minimumLevel.load(std::memory_order_relaxed);
}

void Log::SetMaxLineBytes(std::optional<std::size_t> bytes) {
    maxLineBytes.store(bytes.value_or(UNLIMITED), std::memory_order_relaxed);
}

std::optional<std::size_t> Log::GetMaxLineBytes() {
    const std::size_t bytes = maxLineBytes.load(std::memory_order_relaxed);
    return bytes == UNLIMITED ? std::nullopt : std::optional(bytes);
}

std::string_view Log::Shorten(std::string_view text, std::size_t maxBytes, std::string& storage) {
    if (text.size() <= maxBytes) {
        return text;
    }
    // Cutting inside a multi-byte character would leave invalid UTF-8 in the log.
    std::size_t kept = maxBytes;
    // Steps back to the start of a character. For "né!" (4 bytes) and a limit of 2, byte 2 is the
    // second half of é, so kept drops to 1 and the result is "n… (3 more bytes)". The suffix comes
    // on top of maxBytes.
    while (kept > 0 && IsContinuationByte(text[kept])) {
        --kept;
    }
    const std::string omitted = std::to_string(text.size() - kept);
    storage.clear();
    // The fixed text around the number takes 17 bytes, so 20 avoids a second allocation.
    storage.reserve(kept + omitted.size() + 20);
    storage.append(text.substr(0, kept)).append("\xE2\x80\xA6 (").append(omitted).append(" more bytes)");
    return storage;
}

std::string Log::AsWritten(std::string_view text) {
    std::string storage;
    return std::string(Shorten(text, maxLineBytes.load(std::memory_order_relaxed), storage));
}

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
    // Reached only by a value outside the enumerators.
    return "?";
}

std::string Log::Describe(std::exception_ptr error) {
    if (!error) {
        return "unknown exception";
    }
    try {
        // An exception_ptr cannot be inspected directly; rethrowing it gives access to the
        // message.
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "unknown exception";
    }
}

}  // namespace Engine
