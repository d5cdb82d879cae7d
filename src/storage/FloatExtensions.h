#pragma once

namespace Sorvani::MiniGame::Coin {

// Operations on 32-bit floats.
class FloatExtensions {
public:
    // The nearest integer with ties to the even neighbour, computed in single precision.
    // Out-of-range values saturate, positive infinity gives INT_MIN and NaN gives 0.
    static int Round(float v);
};

}  // namespace Sorvani::MiniGame::Coin
