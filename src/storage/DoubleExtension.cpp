/*
 * Turns doubles into ints by rounding up, down or with halves going to the even neighbour, leaving
 * the final conversion to SaturatingToInt.
 */
#include "storage/DoubleExtension.h"

#include <cmath>

#include "storage/SaturatingCast.h"

namespace Sorvani::MiniGame::Coin {

int DoubleExtension::Ceil(double v) {
    return SaturatingToInt(std::ceil(v));
}

int DoubleExtension::Floor(double v) {
    return SaturatingToInt(std::floor(v));
}

int DoubleExtension::Round(double v) {
    double i;
    double f = std::modf(v, &i);
    double r;
    if (v >= 0) {
        // 2.5 splits into 2 and 0.5 and stays at 2; 3.5 goes to 4.
        r = f == 0.5 ? (std::fmod(i, 2.0) == 0 ? i : i + 1) : std::floor(v + 0.5);
    } else {
        // -3.5 splits into -3 and -0.5; -3 is odd, so the result is -4.
        r = f == -0.5 ? (std::fmod(i, 2.0) == 0 ? i : i - 1) : std::ceil(v - 0.5);
    }
    return SaturatingToInt(r);
}

}  // namespace Sorvani::MiniGame::Coin
