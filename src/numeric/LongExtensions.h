#pragma once

#include <cstdint>

namespace Sorvani::MiniGame::Coin {

// The IntExtensions operations on 64-bit integers; the second parameter of Repeat and Pow stays 32-bit.
class LongExtensions {
public:
    static int GetDigit(std::int64_t n);
    static char ToChar(std::int64_t n);
    static std::int64_t Repeat(std::int64_t n, int length);
    static std::int64_t Pow(std::int64_t n, int p);
    static std::int64_t Clamp(std::int64_t v, std::int64_t min, std::int64_t max);
    static std::int64_t MinClamp(std::int64_t v, std::int64_t min);
    static std::int64_t MaxClamp(std::int64_t v, std::int64_t max);
};

}  // namespace Sorvani::MiniGame::Coin
