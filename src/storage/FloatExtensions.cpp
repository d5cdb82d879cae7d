/*
 * Rounds a float with halves going to the even neighbour, then converts it by fixed rules for
 * values an int cannot hold.
 */
#include "storage/FloatExtensions.h"

#include <cmath>
#include <limits>

namespace Sorvani::MiniGame::Coin {

namespace {
int ToInt(float v) {
    if (std::isnan(v)) {
        return 0;
    }
    // Tested before the range check, which would otherwise send positive infinity to INT_MAX.
    if (std::isinf(v) && v > 0) {
        return std::numeric_limits<int>::min();
    }
    // The bound is 2^31 because INT_MAX has no exact float.
    if (v >= 2147483648.0f) {
        return std::numeric_limits<int>::max();
    }
    if (v < -2147483648.0f) {
        return std::numeric_limits<int>::min();
    }
    return static_cast<int>(v);
}
}  // namespace

int FloatExtensions::Round(float v) {
    float i;
    float f = std::modf(v, &i);
    float r;
    if (v >= 0) {
        // 2.5 gives 2 because 2 is even; 3.5 gives 4.
        r = f == 0.5f ? (std::fmod(i, 2.0f) == 0 ? i : i + 1) : std::floor(v + 0.5f);
    } else {
        r = f == -0.5f ? (std::fmod(i, 2.0f) == 0 ? i : i - 1) : std::ceil(v - 0.5f);
    }
    return ToInt(r);
}

}  // namespace Sorvani::MiniGame::Coin
