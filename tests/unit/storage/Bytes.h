/*
 * Converts between bytes and hexadecimal or plain text and makes runs of one value, so that tests
 * can state inputs and expected results briefly.
 */
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Byte helpers for the storage tests.
inline std::vector<std::uint8_t> FromHex(std::string_view hex) {
    std::vector<std::uint8_t> out;
    // Takes two digits at a time, so "0aff" gives 0a and ff, and empty text gives no bytes.
    for (size_t i = 0; i + 1 < hex.size(); i += 2) {
        out.push_back(static_cast<std::uint8_t>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
    }
    return out;
}

inline std::string ToHex(const std::vector<std::uint8_t>& bytes) {
    static constexpr char DIGITS[] = "0123456789abcdef";
    std::string out;
    for (auto b : bytes) {
        out += DIGITS[b >> 4];
        out += DIGITS[b & 15];
    }
    return out;
}

inline std::vector<std::uint8_t> BytesOf(std::string_view text) {
    return {text.begin(), text.end()};
}

inline std::vector<std::uint8_t> Repeated(std::uint8_t value, size_t count) {
    return std::vector<std::uint8_t>(count, value);
}
