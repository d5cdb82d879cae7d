#pragma once

#include <optional>
#include <string_view>

namespace Sorvani::MiniGame::Coin {

// Integer to text without creating a text for 0 to 99.
class GCHelper {
public:
    // 0 to 9: "0" to "9" without a format, "00" to "09" with one (its content is not looked at);
    // 10 to 99: "10" to "99". These views point at 110 constant texts shared by all calls.
    // Any other value is formatted with format ("", "G", "D<n>" or "X<n>"; absent gives plain
    // decimal) into a per-thread buffer: that view stays valid until the next such call on the same
    // thread. A format outside those forms raises FormatError.
    static std::string_view ToStringFast(int n, std::optional<std::string_view> format = std::nullopt);
};

}  // namespace Sorvani::MiniGame::Coin
