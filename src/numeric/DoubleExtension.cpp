#include "numeric/DoubleExtension.h"

#include <cmath>

#include "numeric/SaturatingCast.h"

namespace Sorvani::MiniGame::Coin {

int DoubleExtension::Ceil(double v) {
    return SaturatingToInt(std::ceil(v));
}

int DoubleExtension::Floor(double v) {
    return SaturatingToInt(std::floor(v));
}

int DoubleExtension::Round(double v) {
    // Adding a half before taking the floor rounds twice (0.49999997 + 0.5 is 1 in single precision).
    // The distance of the magnitude to its floor is exact, so it decides instead; halves go to even.
    double magnitude = std::fabs(v);
    double below = std::floor(magnitude);
    double fraction = magnitude - below;
    double r = 0;
    if (fraction > 0.5) {
        r = below + 1;
    } else if (fraction < 0.5) {
        r = below;
    } else {
        r = std::fmod(below, 2.0) == 0 ? below : below + 1;
    }
    return SaturatingToInt(std::signbit(v) ? -r : r);
}

}  // namespace Sorvani::MiniGame::Coin
