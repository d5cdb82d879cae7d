/*
 * Gives a remainder that never goes negative and an integer power; only negative exponents go
 * through floats.
 */
#include "storage/IntExtensions.h"

#include <cmath>

#include "storage/FloatExtensions.h"

namespace Sorvani::MiniGame::Coin {

int IntExtensions::Repeat(int n, int length) {
    if (length <= 0) {
        return 0;
    }
    int r = n % length;
    // For n = -1 and length 5 the remainder is -1, so the result is 4.
    return r < 0 ? r + length : r;
}

int IntExtensions::Pow(int n, int p) {
    if (p < 0) {
        // 2 to the -1 is 0.5, which rounds to 0; 0 to the -1 is infinity, which gives INT_MIN.
        return FloatExtensions::Round(std::pow(static_cast<float>(n), static_cast<float>(p)));
    }
    // Unsigned arithmetic wraps as two's complement multiplication does.
    std::uint32_t result = 1;
    // p = 0 leaves 1; 2 to the 32 wraps to 0.
    for (int i = 0; i < p; ++i) {
        result *= static_cast<std::uint32_t>(n);
    }
    return static_cast<int>(result);
}

}  // namespace Sorvani::MiniGame::Coin
