#include "platform/RandomSource.h"

#include <utility>

#include "platform/Runtime.h"

namespace Engine {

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
    std::uniform_int_distribution<std::uint32_t> d(0, 1u << 24);
    float t = static_cast<float>(d(generator_)) / static_cast<float>(1u << 24);
    return min + (max - min) * t;
}

int Random::Range(int min, int max) { return Runtime::Require().GetRandom().Range(min, max); }
float Random::Range(float min, float max) { return Runtime::Require().GetRandom().Range(min, max); }

}  // namespace Engine
