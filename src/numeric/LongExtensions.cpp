/*
 * Computes digit counts, non-negative remainders, wrapping powers and clamps for 64-bit integers
 * without keeping state, leaning on FloatExtensions for negative exponents and on IntExtensions
 * for the two-sided clamp.
 */
#include "numeric/LongExtensions.h"

#include <cmath>

#include "numeric/FloatExtensions.h"
#include "numeric/IntExtensions.h"

namespace Sorvani::MiniGame::Coin {

int LongExtensions::GetDigit(std::int64_t n) {
    if (n <= 0) {
        return 1;
    }
    return static_cast<int>(std::log10(static_cast<float>(n))) + 1;
}

char LongExtensions::ToChar(std::int64_t n) {
    return n >= 0 && n <= 9 ? static_cast<char>('0' + n) : '?';
}

std::int64_t LongExtensions::Repeat(std::int64_t n, int length) {
    if (length <= 0) {
        return 0;
    }
    // The remainder takes the sign of n: -7 with length 5 leaves -2, which is shifted to 3.
    std::int64_t r = n % length;
    return r < 0 ? r + length : r;
}

std::int64_t LongExtensions::Pow(std::int64_t n, int p) {
    if (p < 0) {
        // Round returns an int, so this branch stays in the 32-bit range: 2 with p = -1 is 0.5 and
        // gives 0.
        return FloatExtensions::Round(std::pow(static_cast<float>(n), static_cast<float>(p)));
    }
    // Unsigned arithmetic wraps as two's complement multiplication does; squaring keeps large
    // exponents cheap and gives the same wrapped product as p single factors.
    std::uint64_t result = 1;
    std::uint64_t base = static_cast<std::uint64_t>(n);
    for (unsigned e = static_cast<unsigned>(p); e != 0; e >>= 1) {
        if (e & 1u) {
            result *= base;
        }
        base *= base;
    }
    return static_cast<std::int64_t>(result);
}

std::int64_t LongExtensions::Clamp(std::int64_t v, std::int64_t min, std::int64_t max) {
    // With min above max, a v below min gives min and any other v gives max.
    return IntExtensions::Clamp(v, min, max);
}

std::int64_t LongExtensions::MinClamp(std::int64_t v, std::int64_t min) {
    return v > min ? v : min;
}

std::int64_t LongExtensions::MaxClamp(std::int64_t v, std::int64_t max) {
    return v < max ? v : max;
}

}  // namespace Sorvani::MiniGame::Coin
