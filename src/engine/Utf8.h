#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace CoinShell::Engine {

// UTF-8 with replacement: each maximal subpart of an invalid sequence becomes one U+FFFD,
// the Unicode standard's recommended practice (as WHATWG decoders do).
class Utf8 {
public:
    static bool IsValid(std::string_view bytes);
    static std::string Sanitize(std::string_view bytes);
    static std::string Sanitize(std::span<const std::uint8_t> bytes) {
        return Sanitize(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    }
    static constexpr std::string_view REPLACEMENT = "\xEF\xBF\xBD";
};

}  // namespace CoinShell::Engine
