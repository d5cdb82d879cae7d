#pragma once

#include "platform/Types.h"

namespace Sorvani::MiniGame::Coin {

class Vector3Extensions {
public:
    Vector3Extensions() = delete;

    // True when the single-precision squared length is not above 0: no tolerance, so a tiny vector whose
    // square underflows counts as zero, and so does one with a NaN component.
    static bool IsZeroVector(CoinShell::Platform::Vector3 v);
    static bool IsNotZeroVector(CoinShell::Platform::Vector3 v);
    // Every component rounded to validDigit decimal places (0 to 9), halves to the even neighbour.
    static CoinShell::Platform::Vector3 RoundDigit(CoinShell::Platform::Vector3 v, int validDigit);
    // Copies with one component replaced.
    static CoinShell::Platform::Vector3 SetX(CoinShell::Platform::Vector3 v, float x);
    static CoinShell::Platform::Vector3 SetY(CoinShell::Platform::Vector3 v, float y);
    static CoinShell::Platform::Vector3 SetZ(CoinShell::Platform::Vector3 v, float z);
};

}  // namespace Sorvani::MiniGame::Coin
