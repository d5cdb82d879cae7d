/*
 * Turns an int into text without building a string for 0 to 99, which are served as views into a
 * table filled at compile time. ToStringFast chooses the path: small values go to Shared, which
 * cuts a view from the table, and the rest go to Formatted, which reads the format letter, lets
 * Precision parse the digits after it and pads the result. That result is kept in a per-thread
 * string, so that the returned view has something to point at.
 */
#include "numeric/GCHelper.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <string>

#include "numeric/FormatError.h"

namespace Sorvani::MiniGame::Coin {

namespace {

// Slots 0..9 hold "0".."9", slots 10..109 hold "00".."99"; each slot is two characters wide.
constexpr std::array<char, 220> TEXTS = [] {
    std::array<char, 220> t{};
    for (int i = 0; i < 10; ++i) {
        t[2 * i] = static_cast<char>('0' + i);
    }
    for (int i = 0; i < 100; ++i) {
        t[2 * (10 + i)] = static_cast<char>('0' + i / 10);
        t[2 * (10 + i) + 1] = static_cast<char>('0' + i % 10);
    }
    return t;
}();

// Slot s starts at character 2 * s, so 42 is slot 52 at offset 104. Slots 0 to 9 need length 1,
// because their second character stays a null.
std::string_view Shared(int slot, size_t length) {
    return std::string_view(&TEXTS[2 * slot], length);
}

// The precision digits after a format letter: none, or up to two decimal digits.
int Precision(std::string_view digits, std::string_view format) {
    if (digits.empty()) {
        return 0;
    }
    bool allDigits = std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (!allDigits || digits.size() > 2) {
        throw FormatError("The number format is not valid: " + std::string(format));
    }
    int value = 0;
    for (char c : digits) {
        value = value * 10 + (c - '0');
    }
    return value;
}

std::string Formatted(int n, std::optional<std::string_view> format) {
    if (!format || format->empty() || *format == "G" || *format == "g") {
        return std::to_string(n);
    }
    char letter = (*format)[0];
    int precision = Precision(format->substr(1), *format);
    std::string digits;
    bool negative = false;
    if (letter == 'D' || letter == 'd') {
        negative = n < 0;
        // Negating in unsigned arithmetic avoids signed overflow for INT_MIN, whose magnitude
        // 2147483648 does not fit an int.
        std::uint32_t magnitude =
            negative ? 0u - static_cast<std::uint32_t>(n) : static_cast<std::uint32_t>(n);
        digits = std::to_string(magnitude);
    } else if (letter == 'X' || letter == 'x') {
        // Hexadecimal shows the two's complement bits, as integer formatting does.
        char buffer[8];
        auto [end, ec] = std::to_chars(buffer, buffer + 8, static_cast<std::uint32_t>(n), 16);
        digits.assign(buffer, end);
        if (letter == 'X') {
            for (char& c : digits) {
                c = static_cast<char>(c >= 'a' ? c - 'a' + 'A' : c);
            }
        }
    } else {
        throw FormatError("The number format is not valid: " + std::string(*format));
    }
    // The precision counts digits without the sign, which is added last: -5 with D3 gives -005.
    if (static_cast<int>(digits.size()) < precision) {
        digits.insert(0, static_cast<size_t>(precision) - digits.size(), '0');
    }
    return negative ? "-" + digits : digits;
}

}  // namespace

std::string_view GCHelper::ToStringFast(int n, std::optional<std::string_view> format) {
    if (n >= 0 && n <= 9) {
        return format ? Shared(10 + n, 2) : Shared(n, 1);
    }
    if (n >= 10 && n <= 99) {
        return Shared(10 + n, 2);
    }
    thread_local std::string buffer;
    buffer = Formatted(n, format);
    return buffer;
}

}  // namespace Sorvani::MiniGame::Coin
