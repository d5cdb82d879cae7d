#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Sorvani::MiniGame::Coin {

// Text tests and conversions. Texts are UTF-8; an absent text (nullopt or a null pointer) differs
// from an empty one. Invalid UTF-8 is replaced by U+FFFD wherever text is encoded or decoded.
class StringExtension {
public:
    static bool Any(const std::optional<std::string>& value) { return value && !value->empty(); }
    static bool Any(const std::string* value) { return value && !value->empty(); }
    static bool IsNullOrEmpty(const std::optional<std::string>& value) { return !Any(value); }
    static bool IsNullOrEmpty(const std::string* value) { return !Any(value); }

    // Non-overlapping occurrences of value in source, found from the left, compared byte for byte.
    // An empty value raises std::invalid_argument.
    static int CountValue(std::string_view source, std::string_view value);

    // The 32-byte HMAC-SHA256 of the text's UTF-8 bytes under key.
    static std::vector<std::uint8_t> ToHash(std::string_view source, std::span<const std::uint8_t> key);

    // The UTF-8 bytes (no byte-order mark), with invalid sequences replaced by U+FFFD.
    static std::vector<std::uint8_t> ToBytesFromString(std::string_view source);
    // The bytes read as UTF-8; a leading byte-order mark stays as U+FEFF.
    static std::string ToStringFromBytes(std::span<const std::uint8_t> source);

    // Standard Base64 with + and / and = padding. Decoding is strict: anything else (white space,
    // a wrong length, misplaced padding) raises FormatError.
    static std::vector<std::uint8_t> ToBytesFromBase64(std::string_view source);
    static std::string ToBase64FromBytes(std::span<const std::uint8_t> source);
    static std::string ToBase64FromString(std::string_view source);

    // The text without its characters above U+FFFF (emoji among them).
    static std::string TrimSurrogate(std::string_view source);
};

}  // namespace Sorvani::MiniGame::Coin
