/*
 * Checks that a curve's duration is the time of its last key, and zero for a null curve or one
 * without keys.
 */
#include "util/AnimationCurveExtensions.h"

#include <gtest/gtest.h>

using namespace CoinShell;

namespace {

using Sorvani::MiniGame::Coin::AnimationCurveExtensions;

TEST(AnimationCurveExtensions, DurationIsTheLastKeysTime) {
    struct Case {
        const char* name = nullptr;
        Platform::AnimationCurve curve;
        float expected = 0;
    };
    // Time is not measured from the first key: keys at 0.5 and 2.0 give 2.0, not 1.5.
    const Case cases[] = {
        {"two keys", {{{0.5f, 1}, {2.0f, 0}}}, 2.0f},
        {"one key", {{{0.75f, 3}}}, 0.75f},
        {"no keys", {}, 0.0f},
        {"negative last key", {{{-2.0f, 0}, {-1.0f, 0}}}, -1.0f},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(AnimationCurveExtensions::GetDuration(&c.curve), c.expected) << c.name;
    }
    EXPECT_EQ(AnimationCurveExtensions::GetDuration(nullptr), 0.0f);
}

}  // namespace
