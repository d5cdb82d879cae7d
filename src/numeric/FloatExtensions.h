#pragma once

namespace Sorvani::MiniGame::Coin {

// Operations on 32-bit floats. Conversions to int saturate out-of-range values; positive infinity
// gives INT_MIN and NaN gives 0.
class FloatExtensions {
public:
    static int Ceil(float v);
    static int Floor(float v);
    // The nearest integer with ties to the even neighbour, exact for every float.
    static int Round(float v);
    // True when v0 < v1 or v0 > v1: exact, and false when either is NaN.
    static bool IsNotEqual(float v0, float v1);
    // degree wrapped into 0 ... 360.
    static float Angle360(float degree);
    // degree wrapped into -180 ... 180 (both 180 and -180 give 180).
    static float Angle180(float degree);
    static float Clamp(float v, float min, float max);
    static float MinClamp(float v, float min);
    static float MaxClamp(float v, float max);
};

}  // namespace Sorvani::MiniGame::Coin
