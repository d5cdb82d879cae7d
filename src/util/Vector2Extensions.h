#pragma once

#include "platform/Types.h"

namespace Sorvani::MiniGame::Coin {

class Vector2Extensions {
public:
    Vector2Extensions() = delete;

    // True when the single-precision squared length is not above 0: no tolerance, so a tiny vector whose
    // square underflows counts as zero, and so does one with a NaN component.
    static bool IsZeroVector(CoinShell::Platform::Vector2 v);
    static bool IsNotZeroVector(CoinShell::Platform::Vector2 v);
    // Every component rounded to validDigit decimal places (0 to 9), halves to the even neighbour.
    static CoinShell::Platform::Vector2 RoundDigit(CoinShell::Platform::Vector2 v, int validDigit);
    // Copies with one component replaced.
    static CoinShell::Platform::Vector2 SetX(CoinShell::Platform::Vector2 v, float x);
    static CoinShell::Platform::Vector2 SetY(CoinShell::Platform::Vector2 v, float y);
};

}  // namespace Sorvani::MiniGame::Coin
