#include "engine/Log.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <iostream>
#include <limits>
#include <span>
#include <vector>

#include "engine/Runtime.h"

namespace CoinShell::Engine {

namespace {
constexpr std::size_t UNLIMITED = std::numeric_limits<std::size_t>::max();

std::atomic<int> minimumLevel{static_cast<int>(Platform::LogLevel::Info)};
std::atomic<std::size_t> maxLineBytes{Log::DEFAULT_MAX_LINE_BYTES};

std::atomic<Platform::LogSink*> idleSink{nullptr};

void Emit(Platform::LogLevel level, std::string_view text) {
    if (auto* runtime = Runtime::Current()) {
        runtime->GetPlatform().GetLog().Write(level, text);
    } else if (auto* sink = idleSink.load(std::memory_order_acquire)) {
        sink->Write(level, text);
    } else {
        std::string line(Log::LevelName(level));
        line.append(": ");
        Log::AppendEscaped(line, text);
        line.push_back('\n');
        std::cerr << line;
    }
}

// This thread's information lines while a Log::Hold of it lives: their texts back to back, capped
// already, and where each ends.
struct Held {
    int holds = 0;
    std::string texts;
    std::vector<std::size_t> ends;
};
thread_local Held held;

// Held buffers of up to this size are kept for the next hold, so a steady stream of messages
// allocates nothing for its lines.
constexpr std::size_t KEPT_HELD_BYTES = 64 * 1024;
// Past this many held bytes the lines are written at once, in order: a handler that logs without end
// must meet the sink's bound on what waits, not grow the hold.
constexpr std::size_t MOST_HELD_BYTES = 256 * 1024;

void Release() {
    if (held.ends.empty()) {
        return;
    }
    // Taken out before they are written, so that a line the sink writes meanwhile is not held again
    // behind them.
    std::string texts;
    std::vector<std::size_t> ends;
    texts.swap(held.texts);
    ends.swap(held.ends);
    std::size_t from = 0;
    for (std::size_t end : ends) {
        Emit(Platform::LogLevel::Info, std::string_view(texts).substr(from, end - from));
        from = end;
    }
    if (held.ends.empty() && texts.capacity() <= KEPT_HELD_BYTES) {
        texts.clear();
        ends.clear();
        held.texts.swap(texts);
        held.ends.swap(ends);
    }
}

// True when the line was kept for the thread's hold.
bool Keep(Platform::LogLevel level, std::span<const std::string_view> pieces) {
    if (held.holds == 0) {
        return false;
    }
    if (level != Platform::LogLevel::Info) {
        Release();
        return false;
    }
    for (std::string_view piece : pieces) {
        held.texts.append(piece);
    }
    held.ends.push_back(held.texts.size());
    if (held.texts.size() >= MOST_HELD_BYTES) {
        Release();
    }
    return true;
}

void Write(Platform::LogLevel level, std::string_view text) {
    if (!Log::IsEnabled(level)) {
        return;
    }
    std::string shortened;
    const std::size_t cap = maxLineBytes.load(std::memory_order_relaxed);
    if (text.size() > cap) {
        text = Log::Shorten(text, cap, shortened);
    }
    if (!Keep(level, std::span(&text, 1))) {
        Emit(level, text);
    }
}

// Nearly every line has no control character; eight bytes at a time tell that at a fraction of the
// cost of a byte-by-byte search (a byte below 0x20, or 0x7f, sets the high bit of its lane).
bool HasControlCharacter(std::string_view text) {
    constexpr std::uint64_t ONES = 0x0101010101010101ull;
    constexpr std::uint64_t HIGHS = 0x8080808080808080ull;
    std::size_t at = 0;
    for (; at + 8 <= text.size(); at += 8) {
        std::uint64_t word = 0;
        std::memcpy(&word, text.data() + at, 8);
        const std::uint64_t below = (word - ONES * 0x20) & ~word & HIGHS;
        const std::uint64_t del = word ^ (ONES * 0x7f);
        const std::uint64_t isDel = (del - ONES) & ~del & HIGHS;
        if ((below | isDel) != 0) {
            return true;
        }
    }
    for (; at < text.size(); ++at) {
        const auto code = static_cast<unsigned char>(text[at]);
        if (code < 0x20 || code == 0x7f) {
            return true;
        }
    }
    return false;
}

bool IsContinuationByte(char byte) {
    return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

// head holds at least the first maxBytes + 1 bytes of a text of total bytes.
std::string_view Cut(std::string_view head, std::size_t total, std::size_t maxBytes, std::string& storage) {
    // Cutting inside a multi-byte character would leave invalid UTF-8 in the log.
    std::size_t kept = maxBytes;
    while (kept > 0 && IsContinuationByte(head[kept])) {
        --kept;
    }
    const std::string omitted = std::to_string(total - kept);
    storage.clear();
    storage.reserve(kept + omitted.size() + 20);
    storage.append(head.substr(0, kept)).append("\xE2\x80\xA6 (").append(omitted).append(" more bytes)");
    return storage;
}

// A line of this many pieces or fewer is described on the stack.
constexpr std::size_t STACK_PIECES = 9;

void EmitJoined(Platform::LogLevel level, std::span<const std::string_view> pieces) {
    if (auto* runtime = Runtime::Current()) {
        runtime->GetPlatform().GetLog().WriteJoined(level, pieces);
    } else if (auto* sink = idleSink.load(std::memory_order_acquire)) {
        sink->WriteJoined(level, pieces);
    } else {
        std::string line;
        for (std::string_view piece : pieces) {
            line.append(piece);
        }
        Emit(level, line);
    }
}

// The line of the pieces joined, under the cap: the pieces go to the sink as they are when the line
// fits, and only a line that is cut is composed here, as far as the cut.
void WriteJoined(Platform::LogLevel level, std::span<const std::string_view> pieces) {
    std::size_t total = 0;
    for (std::string_view piece : pieces) {
        total += piece.size();
    }
    const std::size_t cap = maxLineBytes.load(std::memory_order_relaxed);
    if (total <= cap) {
        if (!Keep(level, pieces)) {
            EmitJoined(level, pieces);
        }
        return;
    }
    std::string head;
    head.reserve(cap + 1);
    for (std::string_view piece : pieces) {
        head.append(piece.substr(0, std::min(piece.size(), cap + 1 - head.size())));
        if (head.size() > cap) {
            break;
        }
    }
    std::string storage;
    const std::string_view cut = Cut(head, total, cap, storage);
    if (!Keep(level, std::span(&cut, 1))) {
        Emit(level, cut);
    }
}
}  // namespace

Log::Hold::Hold() {
    ++held.holds;
}

Log::Hold::~Hold() {
    if (--held.holds == 0) {
        try {
            Release();
        } catch (...) {
            // Only running out of memory gets here; a destructor cannot pass it on.
        }
    }
}

void Log::Info(std::string_view text) {
    Write(Platform::LogLevel::Info, text);
}

void Log::Info(std::string_view format, std::string_view value) {
    if (!IsEnabled(Platform::LogLevel::Info)) {
        return;
    }
    std::size_t placeholders = 0;
    for (std::size_t pos = format.find("{0}"); pos != std::string_view::npos;
         pos = format.find("{0}", pos + 3)) {
        ++placeholders;
    }
    std::array<std::string_view, STACK_PIECES> onStack;
    std::vector<std::string_view> onHeap;
    const std::size_t count = 2 * placeholders + 1;
    if (count > onStack.size()) {
        onHeap.resize(count);
    }
    const std::span<std::string_view> pieces =
        onHeap.empty() ? std::span(onStack.data(), count) : std::span(onHeap);
    std::size_t at = 0;
    std::size_t from = 0;
    for (std::size_t hit = format.find("{0}"); hit != std::string_view::npos;
         hit = format.find("{0}", from)) {
        pieces[at++] = format.substr(from, hit - from);
        pieces[at++] = value;
        from = hit + 3;
    }
    pieces[at] = format.substr(from);
    WriteJoined(Platform::LogLevel::Info, pieces);
}

void Log::InfoJoined(std::initializer_list<std::string_view> pieces) {
    if (IsEnabled(Platform::LogLevel::Info)) {
        WriteJoined(Platform::LogLevel::Info, std::span(pieces.begin(), pieces.size()));
    }
}

void Log::Warning(std::string_view text) {
    Write(Platform::LogLevel::Warning, text);
}
void Log::Error(std::string_view text) {
    Write(Platform::LogLevel::Error, text);
}
void Log::Exception(const std::exception& error) {
    Write(Platform::LogLevel::Exception, error.what());
}
void Log::Exception(const std::exception_ptr& error) {
    Write(Platform::LogLevel::Exception, Describe(error));
}

void Log::SetIdleSink(Platform::LogSink* sink) {
    idleSink.store(sink, std::memory_order_release);
}

void Log::SetLevel(Platform::LogLevel minimum) {
    minimumLevel.store(static_cast<int>(minimum), std::memory_order_relaxed);
}

Platform::LogLevel Log::GetLevel() {
    return static_cast<Platform::LogLevel>(minimumLevel.load(std::memory_order_relaxed));
}

bool Log::IsEnabled(Platform::LogLevel level) {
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
    return Cut(text, text.size(), maxBytes, storage);
}

std::string Log::AsWritten(std::string_view text) {
    std::string storage;
    return std::string(Shorten(text, maxLineBytes.load(std::memory_order_relaxed), storage));
}

void Log::AppendEscaped(std::string& out, std::string_view text) {
    static constexpr char HEX[] = "0123456789abcdef";
    auto isControl = [](char byte) {
        const auto code = static_cast<unsigned char>(byte);
        return code < 0x20 || code == 0x7f;
    };
    if (!HasControlCharacter(text)) {
        out.append(text);
        return;
    }
    std::size_t from = 0;
    for (std::size_t at = 0; at < text.size(); ++at) {
        if (!isControl(text[at])) {
            continue;
        }
        out.append(text.substr(from, at - from));
        const auto code = static_cast<unsigned char>(text[at]);
        switch (code) {
            case '\n':
                out.append("\\n");
                break;
            case '\r':
                out.append("\\r");
                break;
            case '\t':
                out.append("\\t");
                break;
            default:
                out.append("\\x").push_back(HEX[code >> 4]);
                out.push_back(HEX[code & 0xf]);
        }
        from = at + 1;
    }
    out.append(text.substr(from));
}

std::string_view Log::LevelName(Platform::LogLevel level) {
    switch (level) {
        case Platform::LogLevel::Info:
            return "info";
        case Platform::LogLevel::Warning:
            return "warning";
        case Platform::LogLevel::Error:
            return "error";
        case Platform::LogLevel::Exception:
            return "exception";
    }
    return "?";
}

std::string Log::Describe(const std::exception_ptr& error) {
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

}  // namespace CoinShell::Engine
