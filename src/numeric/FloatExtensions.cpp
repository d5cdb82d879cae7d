#include "numeric/FloatExtensions.h"

#include <cmath>

#include "numeric/SaturatingCast.h"

namespace Sorvani::MiniGame::Coin {

int FloatExtensions::Ceil(float v) {
    return SaturatingToInt(std::ceil(v));
}

int FloatExtensions::Floor(float v) {
    return SaturatingToInt(std::floor(v));
}

int FloatExtensions::Round(float v) {
    // Adding a half before taking the floor rounds twice (0.49999997 + 0.5 is 1 in single precision).
    // The distance of the magnitude to its floor is exact, so it decides instead; halves go to even.
    float magnitude = std::fabs(v);
    float below = std::floor(magnitude);
    float fraction = magnitude - below;
    float r = 0;
    if (fraction > 0.5f) {
        r = below + 1;
    } else if (fraction < 0.5f) {
        r = below;
    } else {
        r = std::fmod(below, 2.0f) == 0 ? below : below + 1;
    }
    return SaturatingToInt(std::signbit(v) ? -r : r);
}

bool FloatExtensions::IsNotEqual(float v0, float v1) {
    return v0 < v1 || v0 > v1;
}

float FloatExtensions::Angle360(float degree) {
    float r = degree - std::floor(degree / 360.0f) * 360.0f;
    if (r > 360.0f) {
        return 360.0f;
    }
    if (r < 0.0f) {
        return 0.0f;
    }
    return r;
}

float FloatExtensions::Angle180(float degree) {
    float a = Angle360(degree);
    return a <= 180.0f ? a : a - 360.0f;
}

float FloatExtensions::Clamp(float v, float min, float max) {
    if (v < min) {
        return min;
    }
    if (v > max) {
        return max;
    }
    return v;
}

float FloatExtensions::MinClamp(float v, float min) {
    return v > min ? v : min;
}

float FloatExtensions::MaxClamp(float v, float max) {
    return v < max ? v : max;
}

}  // namespace Sorvani::MiniGame::Coin
