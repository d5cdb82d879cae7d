#pragma once

#include <cstdint>
#include <string>

namespace Sorvani::MiniGame::Coin {

// Operations on 32-bit integers (and the 64-bit Clamp).
class IntExtensions {
public:
    // What the 32-bit Clamp does when min > max.
    enum class InvalidRangeClampType : std::int32_t { PreferMin = 0, PreferMax = 1, ExchangeMinMax = 2 };

    // Decimal digits: 1 for 0, else the truncated single-precision log10 plus 1 (1 for negatives).
    static int GetDigit(int n);
    // '0' to '9' for 0 to 9, '?' otherwise.
    static char ToChar(int n);
    // 0 when length <= 0; otherwise the non-negative remainder of n / length.
    static int Repeat(int n, int length);
    // p >= 0: p factors of n with wrapping multiplication; p < 0: the single-precision power, rounded.
    static int Pow(int n, int p);
    static std::int64_t Clamp(std::int64_t v, std::int64_t min, std::int64_t max);
    static int Clamp(int v, int min, int max,
                     InvalidRangeClampType invalidRangeClampType = InvalidRangeClampType::PreferMin);
    static int MinClamp(int v, int min);
    static int MaxClamp(int v, int max);
    // v written with the units 億 (10^8) and 万 (10^4); the last group is always written.
    static std::string ToJapaneseNumbersString(int v);
};

}  // namespace Sorvani::MiniGame::Coin
