#include "numeric/IntExtensions.h"

#include <cmath>

#include "numeric/FloatExtensions.h"
#include "numeric/GCHelper.h"

namespace Sorvani::MiniGame::Coin {

int IntExtensions::GetDigit(int n) {
    if (n <= 0) {
        return 1;
    }
    // Single precision on purpose: the digit count follows the float logarithm, so values that
    // round up to a power of ten in float count one digit more.
    return static_cast<int>(std::log10(static_cast<float>(n))) + 1;
}

char IntExtensions::ToChar(int n) {
    return n >= 0 && n <= 9 ? static_cast<char>('0' + n) : '?';
}

int IntExtensions::Repeat(int n, int length) {
    if (length <= 0) {
        return 0;
    }
    int r = n % length;
    return r < 0 ? r + length : r;
}

int IntExtensions::Pow(int n, int p) {
    if (p < 0) {
        return FloatExtensions::Round(std::pow(static_cast<float>(n), static_cast<float>(p)));
    }
    // Unsigned arithmetic wraps as two's complement multiplication does; squaring keeps large
    // exponents cheap and gives the same wrapped product as p single factors.
    std::uint32_t result = 1;
    std::uint32_t base = static_cast<std::uint32_t>(n);
    for (unsigned e = static_cast<unsigned>(p); e != 0; e >>= 1) {
        if (e & 1u) {
            result *= base;
        }
        base *= base;
    }
    return static_cast<int>(result);
}

namespace {
template <typename T>
T Ordinary(T v, T min, T max) {
    if (v < min) {
        return min;
    }
    if (v > max) {
        return max;
    }
    return v;
}
}  // namespace

std::int64_t IntExtensions::Clamp(std::int64_t v, std::int64_t min, std::int64_t max) {
    return Ordinary(v, min, max);
}

int IntExtensions::Clamp(int v, int min, int max, InvalidRangeClampType invalidRangeClampType) {
    if (min > max) {
        switch (invalidRangeClampType) {
            case InvalidRangeClampType::PreferMin:
                return min;
            case InvalidRangeClampType::PreferMax:
                return max;
            case InvalidRangeClampType::ExchangeMinMax:
                return Ordinary(v, max, min);
        }
    }
    return Ordinary(v, min, max);
}

int IntExtensions::MinClamp(int v, int min) {
    return v > min ? v : min;
}

int IntExtensions::MaxClamp(int v, int max) {
    return v < max ? v : max;
}

std::string IntExtensions::ToJapaneseNumbersString(int v) {
    constexpr int OKU = 100000000;
    constexpr int MAN = 10000;
    std::string out;
    if (v >= OKU) {
        out += GCHelper::ToStringFast(v / OKU);
        out += "億";
    }
    v %= OKU;
    if (v >= MAN) {
        out += GCHelper::ToStringFast(v / MAN);
        out += "万";
    }
    out += GCHelper::ToStringFast(v % MAN);
    return out;
}

}  // namespace Sorvani::MiniGame::Coin
