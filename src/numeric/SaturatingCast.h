#pragma once

#include <cmath>
#include <limits>

namespace Sorvani::MiniGame::Coin {

// Conversion of a floating-point value to a 32-bit integer as the rounding helpers define it:
// out-of-range values saturate, positive infinity gives INT_MIN and NaN gives 0. A plain cast
// would be undefined behaviour for all of these.
template <typename F>
int SaturatingToInt(F v) {
    if (std::isnan(v)) {
        return 0;
    }
    if (std::isinf(v) && v > 0) {
        return std::numeric_limits<int>::min();
    }
    if (v >= static_cast<F>(2147483648.0)) {
        return std::numeric_limits<int>::max();
    }
    if (v < static_cast<F>(-2147483648.0)) {
        return std::numeric_limits<int>::min();
    }
    return static_cast<int>(v);
}

}  // namespace Sorvani::MiniGame::Coin
