#include "engine/RandomSource.h"

#include <algorithm>
#include <utility>

#include "engine/Runtime.h"

namespace CoinShell::Engine {

int Mt19937Random::Range(int min, int max) {
    if (min == max) {
        return min;
    }
    if (max < min) {
        // Reversed bounds draw from (max, min], mirroring the forward form.
        std::uniform_int_distribution<long long> d(static_cast<long long>(max) + 1, min);
        return static_cast<int>(d(generator_));
    }
    std::uniform_int_distribution<long long> d(min, static_cast<long long>(max) - 1);
    return static_cast<int>(d(generator_));
}

float Mt19937Random::Range(float min, float max) {
    if (max < min) {
        std::swap(min, max);
    }
    // uniform_real_distribution excludes the upper end; drawing on a 2^24 grid includes both.
    constexpr std::uint32_t STEPS = 1u << 24;
    std::uniform_int_distribution<std::uint32_t> d(0, STEPS);
    std::uint32_t step = d(generator_);
    if (step == STEPS) {
        return max;  // exactly, which min + (max - min) * 1 may miss by rounding
    }
    float value = min + (max - min) * (static_cast<float>(step) / static_cast<float>(STEPS));
    return std::clamp(value, min, max);
}

int Random::Range(int min, int max) {
    return Runtime::Require().GetRandom().Range(min, max);
}
float Random::Range(float min, float max) {
    return Runtime::Require().GetRandom().Range(min, max);
}

}  // namespace CoinShell::Engine
