#pragma once

namespace Sorvani::MiniGame::Coin {

// Operations on 64-bit floats, converted to int with the same saturation as FloatExtensions.
class DoubleExtension {
public:
    static int Ceil(double v);
    static int Floor(double v);
    // The nearest integer with ties to the even neighbour, exact for every double.
    static int Round(double v);
};

}  // namespace Sorvani::MiniGame::Coin
