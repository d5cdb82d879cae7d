#pragma once

#include <cstddef>
#include <exception>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "platform/LogSink.h"

namespace CoinShell::Engine {

// The engine's log, reached statically as the system's code expects. Lines written while no
// engine runs go to the idle sink or to standard error, so nothing is lost silently.
class Log {
public:
    // Page messages are logged whole and can run to megabytes; writing all of that would cost more
    // than handling the message. A longer line keeps this many bytes and says how many it left out.
    static constexpr std::size_t DEFAULT_MAX_LINE_BYTES = 8192;

    static void Info(std::string_view text);
    // The same line as Info(Format(format, value)), without composing what the level or the cap
    // would drop: page messages run to megabytes and are logged on every exchange.
    static void Info(std::string_view format, std::string_view value);
    // The same line as Info of the pieces joined in order, without joining them where the sink can
    // keep them as they are: the page bridge logs a key and a value of every message this way.
    static void InfoJoined(std::initializer_list<std::string_view> pieces);
    static void Warning(std::string_view text);
    static void Error(std::string_view text);
    static void Exception(const std::exception& error);
    static void Exception(const std::exception_ptr& error);

    // While one lives, the information lines of the thread that made it are kept, and written in
    // order when the last one of that thread ends; any other line that thread writes meanwhile
    // writes the kept ones before it, so no line changes place among that thread's lines. A page
    // message's handler holds its lines so that its answer goes out before they are written: the
    // writing is then done while the page handles the answer, not before it has it. A quarter of a
    // mebibyte of held lines is written at once, so a hold never keeps more.
    class Hold {
    public:
        Hold();
        ~Hold();
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;
    };

    // The filter and the cap are applied before the sink, so every sink benefits. They hold for the
    // whole process; whoever changes them in a test puts them back.
    // Where lines go while no engine runs, such as a program's own log before its engine starts;
    // none means standard error. Whoever sets a sink clears it before the sink goes.
    static void SetIdleSink(Platform::LogSink* sink);
    static void SetLevel(Platform::LogLevel minimum);
    static Platform::LogLevel GetLevel();
    static bool IsEnabled(Platform::LogLevel level);
    // No value writes every line whole.
    static void SetMaxLineBytes(std::optional<std::size_t> bytes);
    static std::optional<std::size_t> GetMaxLineBytes();
    // The text as written under a cap: at most maxBytes of its start, cut on a character boundary,
    // then "… (N more bytes)". A text within the cap is returned as it is; storage holds a cut one.
    static std::string_view Shorten(std::string_view text, std::size_t maxBytes, std::string& storage);
    // The text as a line is written under the current cap (for tests that assert whole lines).
    static std::string AsWritten(std::string_view text);

    // Appends the text to out with every control character written as an escape ("\n", "\r", "\t",
    // "\x1b", "\x00", "\x7f"), so that text from a page can neither start a line of its own nor
    // reach a terminal as a control sequence: one call, one line. Other bytes, backslashes among
    // them, are appended as they are, so a line without control characters is unchanged.
    static void AppendEscaped(std::string& out, std::string_view text);

    static std::string_view LevelName(Platform::LogLevel level);
    // The text an exception is logged with: its type-independent message.
    static std::string Describe(const std::exception_ptr& error);
};

}  // namespace CoinShell::Engine
