/*
 * Turns numbers and broken-down times into text, using the separator and patterns the Culture
 * holds. FormatGeneralDateTime sends both patterns through FormatPattern, which writes its numeric
 * fields with AppendPadded. Nothing here changes the Culture, so the calls need no order.
 */
#include "platform/Culture.h"

#include <charconv>
#include <cmath>
#include <string_view>

namespace CoinShell::Platform {

std::string Culture::FormatNumber(double value) const {
    if (std::isnan(value)) {
        return "NaN";
    }
    if (std::isinf(value)) {
        return value < 0 ? "-Infinity" : "Infinity";
    }
    // Shortest round-trip digits in fixed notation, so 1.5 stays 1.5 and 100 stays 100.
    char buffer[400];
    // Fixed notation gets long for extreme values: -5e-324 takes 327 characters, which the buffer
    // still holds.
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    std::string text = ec == std::errc() ? std::string(buffer, end) : std::to_string(value);
    // Negative zero comes out as "-0" and loses its sign; -0.5 keeps it.
    if (text == "-0") {
        text = "0";
    }
    // to_chars ignores the locale and writes '.', so the separator, which may be several bytes, is
    // swapped in afterwards.
    auto dot = text.find('.');
    if (dot != std::string::npos) {
        text.replace(dot, 1, decimalSeparator);
    }
    return text;
}

namespace {
// The width is a minimum: 7 at width 2 gives "07", while 123 stays whole.
void AppendPadded(std::string& out, int value, int width) {
    std::string digits = std::to_string(value);
    if (static_cast<int>(digits.size()) < width) {
        out.append(static_cast<size_t>(width) - digits.size(), '0');
    }
    out += digits;
}
}  // namespace

// Reads the pattern in runs of one repeated character, whose length picks the form: at 9:05,
// "H:mm" gives "9:05" and "HH:mm" gives "09:05".
std::string Culture::FormatPattern(const std::string& pattern, const std::tm& local) const {
    std::string out;
    size_t i = 0;
    while (i < pattern.size()) {
        char c = pattern[i];
        size_t run = 1;
        while (i + run < pattern.size() && pattern[i + run] == c) {
            ++run;
        }
        // Midnight and noon both show as 12; 13 becomes 1.
        int hour12 = local.tm_hour % 12 == 0 ? 12 : local.tm_hour % 12;
        switch (c) {
            case 'y':
                // tm_year counts from 1900, so 124 gives "2024" for yyyy and "24" for yy.
                AppendPadded(out, run >= 4 ? local.tm_year + 1900 : (local.tm_year + 1900) % 100,
                             run >= 4 ? 4 : 2);
                break;
            case 'M':
                AppendPadded(out, local.tm_mon + 1, run >= 2 ? 2 : 1);
                break;
            case 'd':
                AppendPadded(out, local.tm_mday, run >= 2 ? 2 : 1);
                break;
            case 'H':
                AppendPadded(out, local.tm_hour, run >= 2 ? 2 : 1);
                break;
            case 'h':
                AppendPadded(out, hour12, run >= 2 ? 2 : 1);
                break;
            case 'm':
                AppendPadded(out, local.tm_min, run >= 2 ? 2 : 1);
                break;
            case 's':
                AppendPadded(out, local.tm_sec, run >= 2 ? 2 : 1);
                break;
            case 't':
                out += local.tm_hour < 12 ? (run >= 2 ? "AM" : "A") : (run >= 2 ? "PM" : "P");
                break;
            default:
                // Separators and unrecognised letters are copied unchanged, the whole run at once.
                out.append(run, c);
                break;
        }
        i += run;
    }
    return out;
}

std::string Culture::FormatGeneralDateTime(const std::tm& local) const {
    return FormatPattern(shortDatePattern, local) + " " + FormatPattern(longTimePattern, local);
}

}  // namespace CoinShell::Platform
