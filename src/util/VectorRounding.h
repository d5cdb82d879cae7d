#pragma once

#include "numeric/FloatExtensions.h"
#include "numeric/IntExtensions.h"

namespace Sorvani::MiniGame::Coin {

// The per-component rounding shared by the vector helpers, in single precision throughout.
class VectorRounding {
public:
    VectorRounding() = delete;

    // 10 to the power of validDigit as a 32-bit integer, then as a float.
    static float Scale(int validDigit) { return static_cast<float>(IntExtensions::Pow(10, validDigit)); }
    static float Round(float c, float scale) {
        return static_cast<float>(FloatExtensions::Round(c * scale)) / scale;
    }
};

}  // namespace Sorvani::MiniGame::Coin
