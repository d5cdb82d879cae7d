#include "backends/desktop/HandOverRecords.h"

namespace CoinShell::Backends::Desktop {

std::optional<std::size_t> BytesOfUnits(std::string_view text, std::size_t units) {
    std::size_t at = 0;
    while (units > 0) {
        if (at >= text.size()) {
            return std::nullopt;
        }
        const auto lead = static_cast<unsigned char>(text[at]);
        const std::size_t bytes = lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        const std::size_t width = bytes == 4 ? 2 : 1;
        if (width > units || bytes > text.size() - at) {
            return std::nullopt;
        }
        at += bytes;
        units -= width;
    }
    return at;
}

std::optional<std::size_t> DecimalNumber(std::string_view digits, std::size_t maxDigits) {
    if (digits.empty() || digits.size() > maxDigits) {
        return std::nullopt;
    }
    std::size_t number = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        number = number * 10 + static_cast<std::size_t>(c - '0');
    }
    return number;
}

}  // namespace CoinShell::Backends::Desktop
