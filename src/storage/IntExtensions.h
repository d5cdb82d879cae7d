#pragma once

#include <cstdint>

namespace Sorvani::MiniGame::Coin {

// Operations on 32-bit integers.
class IntExtensions {
public:
    // 0 when length <= 0; otherwise the non-negative remainder of n / length.
    static int Repeat(int n, int length);
    // p >= 0: p factors of n with wrapping multiplication; p < 0: the single-precision power, rounded.
    static int Pow(int n, int p);
};

}  // namespace Sorvani::MiniGame::Coin
