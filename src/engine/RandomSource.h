#pragma once

#include <cstdint>
#include <random>

namespace CoinShell::Engine {

// The shared pseudo-random generator, in the two draw forms the system uses.
class RandomSource {
public:
    virtual ~RandomSource() = default;
    // Uniform over min up to but excluding max; min when max equals min.
    virtual int Range(int min, int max) = 0;
    // Uniform with both ends included.
    virtual float Range(float min, float max) = 0;
};

class Mt19937Random : public RandomSource {
public:
    explicit Mt19937Random(std::uint32_t seed) : generator_(seed) {}
    int Range(int min, int max) override;
    float Range(float min, float max) override;

private:
    std::mt19937 generator_;
};

// Facade over the running engine's generator.
class Random {
public:
    static int Range(int min, int max);
    static float Range(float min, float max);
};

}  // namespace CoinShell::Engine
