/*
 * Checks the static Random::Range draws for int and float, and the generator behind them. The
 * facade draws from the generator held by the engine's runtime, so tests create a SimEngine first,
 * even where they do not use it by name. Mt19937Random is also used directly, to compare two
 * generators with one seed.
 */
#include <gtest/gtest.h>

#include <limits>
#include <map>
#include <memory>

#include "backends/sim/SimEngine.h"
#include "engine/RandomSource.h"

using namespace CoinShell;

namespace {

using Engine::Random;

TEST(Random, IntegerDrawCoversMinUpToButExcludingMax) {
    Backends::Sim::SimEngine sim;
    std::map<int, int> seen;
    for (int i = 0; i < 4000; ++i) {
        ++seen[Random::Range(-2, 3)];
    }
    EXPECT_EQ(seen.size(), 5u);
    EXPECT_EQ(seen.begin()->first, -2);
    EXPECT_EQ(seen.rbegin()->first, 2);
    for (auto& [value, count] : seen) {
        // 4000 draws over the five values -2 to 2 average 800 each, so 600 leaves room for chance.
        EXPECT_GT(count, 600) << value;  // 800 expected each
    }
}

TEST(Random, IntegerDrawEdges) {
    Backends::Sim::SimEngine sim;
    for (int i = 0; i < 100; ++i) {
        EXPECT_EQ(Random::Range(7, 7), 7);
        EXPECT_EQ(Random::Range(7, 8), 7);
        int reversed = Random::Range(5, 2);
        // With the bounds reversed the first is still included and the second excluded: Range(5,
        // 2) gives 3, 4 or 5.
        EXPECT_TRUE(reversed > 2 && reversed <= 5) << reversed;
        // The distance between these bounds does not fit in an int, so the draw must not compute
        // it as one.
        int wide = Random::Range(std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
        EXPECT_LT(wide, std::numeric_limits<int>::max());
    }
}

// A replacement source: the facade must draw from the engine's current generator.
class Extremes : public Engine::RandomSource {
public:
    int Range(int min, int) override { return min; }
    // The flag is flipped before it is read, so the first call returns min, the second max, and so
    // on.
    float Range(float min, float max) override { return (flip_ = !flip_) ? min : max; }

private:
    bool flip_ = false;
};

TEST(Random, FloatDrawStaysWithinBothEndsAndReachesThem) {
    Backends::Sim::SimEngine sim;
    float low = 1, high = 0;
    for (int i = 0; i < 20000; ++i) {
        float v = Random::Range(0.1f, 0.3f);
        ASSERT_GE(v, 0.1f);
        ASSERT_LE(v, 0.3f);
        low = std::min(low, v);
        high = std::max(high, v);
    }
    EXPECT_LT(low, 0.1001f);
    EXPECT_GT(high, 0.2999f);
    EXPECT_EQ(Random::Range(2.5f, 2.5f), 2.5f);
    float reversed = Random::Range(1.0f, -1.0f);
    EXPECT_TRUE(reversed >= -1.0f && reversed <= 1.0f);
}

TEST(Random, SameSeedGivesTheSameSequenceAndTheSourceCanBeReplaced) {
    Engine::Mt19937Random a(99), b(99);
    for (int i = 0; i < 50; ++i) {
        ASSERT_EQ(a.Range(0, 1000), b.Range(0, 1000));
        ASSERT_EQ(a.Range(0.0f, 1.0f), b.Range(0.0f, 1.0f));
    }
    Backends::Sim::SimEngine sim;
    sim.runtime().SetRandom(std::make_unique<Extremes>());
    EXPECT_EQ(Random::Range(0.0f, 1.0f), 0.0f);
    EXPECT_EQ(Random::Range(0.0f, 1.0f), 1.0f);
}

}  // namespace
