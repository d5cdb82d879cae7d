// Base64 decoding: arbitrary text is either refused with FormatError or decoded to bytes whose
// encoding has the text's length and decodes to the same bytes (unused low bits of the last
// character are ignored, as the common decoders do); encoding any bytes decodes back to them.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string_view>
#include <vector>

#include "numeric/FormatError.h"
#include "storage/StringExtension.h"

using Sorvani::MiniGame::Coin::StringExtension;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        auto bytes = StringExtension::ToBytesFromBase64(text);
        auto again = StringExtension::ToBase64FromBytes(bytes);
        if (again.size() != text.size() || StringExtension::ToBytesFromBase64(again) != bytes) {
            std::abort();
        }
    } catch (const Sorvani::MiniGame::Coin::FormatError&) {
    }
    auto encoded = StringExtension::ToBase64FromBytes(std::span(data, size));
    if (StringExtension::ToBytesFromBase64(encoded) != std::vector<std::uint8_t>(data, data + size)) {
        std::abort();
    }
    return 0;
}
