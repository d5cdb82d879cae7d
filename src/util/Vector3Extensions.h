#pragma once

#include "platform/Types.h"

namespace Sorvani::MiniGame::Coin {

class Vector3Extensions {
public:
    Vector3Extensions() = delete;

    // True when the single-precision squared length is not above 0: no tolerance, so a tiny vector whose
    // square underflows counts as zero, and so does one with a NaN component.
    static bool IsZeroVector(Engine::Vector3 v);
    static bool IsNotZeroVector(Engine::Vector3 v);
    // Every component rounded to validDigit decimal places (0 to 9), halves to the even neighbour.
    static Engine::Vector3 RoundDigit(Engine::Vector3 v, int validDigit);
    // Copies with one component replaced.
    static Engine::Vector3 SetX(Engine::Vector3 v, float x);
    static Engine::Vector3 SetY(Engine::Vector3 v, float y);
    static Engine::Vector3 SetZ(Engine::Vector3 v, float z);
};

}  // namespace Sorvani::MiniGame::Coin
