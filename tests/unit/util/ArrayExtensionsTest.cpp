/*
 * Checks the array helpers for random picks, wrapped indexing, searching and maximum. The fixture
 * supplies a scripted random source that hands out prepared numbers and records the requested
 * ranges, so a pick can be predicted and an unwanted draw noticed. The scan tests need no fixture,
 * as their results depend on the items alone.
 */
#include "util/ArrayExtensions.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "RandomFixture.h"

namespace {

using Sorvani::MiniGame::Coin::ArrayExtensions;
using ArrayRandom = UtilTest::RandomFixture;
using Three = std::array<std::string, 3>;

TEST_F(ArrayRandom, AbsentOrEmptyArraysGiveDefaultsWithoutADraw) {
    const std::array<std::string, 0> empty{};
    EXPECT_FALSE(ArrayExtensions::Any(&empty));
    // A bare nullptr carries no array type, so the type is named explicitly.
    EXPECT_FALSE(ArrayExtensions::Any<Three>(nullptr));
    EXPECT_EQ(ArrayExtensions::Random(&empty), "");
    EXPECT_EQ(ArrayExtensions::Random<Three>(nullptr), "");
    EXPECT_EQ(ArrayExtensions::GetRepeat(&empty, 1), "");
    EXPECT_EQ(ArrayExtensions::GetRepeat<Three>(nullptr, 1), "");
    // Returning a default must not consume a random number, which would shift the draws that
    // follow.
    EXPECT_EQ(random->Calls(), 0u);
}

TEST_F(ArrayRandom, RandomAndRepeatReadIntoTheArray) {
    const Three three{"a", "b", "c"};
    EXPECT_TRUE(ArrayExtensions::Any(&three));
    random->ints = {1};
    EXPECT_EQ(ArrayExtensions::Random(&three), "b");
    // The requested range is 0 to the array length, and the scripted 1 picks the second item.
    EXPECT_EQ(random->intCalls, (std::vector<UtilTest::ScriptedRandom::IntCall>{{0, 3}}));

    struct Case {
        int index;
        const char* expected;
    };
    // The index wraps in both directions: 4 gives 1, -1 gives 2, and -4 also gives 2. The C++
    // remainder of -4 by 3 is -1, so a plain remainder would not be a usable index.
    for (auto c : {Case{0, "a"}, Case{2, "c"}, Case{3, "a"}, Case{4, "b"}, Case{-1, "c"}, Case{-4, "c"}}) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(ArrayExtensions::GetRepeat(&three, c.index), c.expected);
    }

    // A built-in array works the same way.
    const int numbers[] = {7, 8};
    EXPECT_EQ(ArrayExtensions::GetRepeat(&numbers, -1), 8);
}

TEST(ArrayExtensionsScan, ContainsFindAndForEachGoFromTheFront) {
    const std::vector<int> items{4, 7, 9, 7};
    EXPECT_TRUE(ArrayExtensions::Contains(items, 9));
    EXPECT_FALSE(ArrayExtensions::Contains(items, 5));
    EXPECT_FALSE(ArrayExtensions::Contains(std::vector<int>{}, 0));
    EXPECT_EQ(ArrayExtensions::Find(items, [](int v) { return v > 5; }), 7);
    // No match gives the default 0, which looks the same as finding a stored 0.
    EXPECT_EQ(ArrayExtensions::Find(items, [](int v) { return v > 9; }), 0);

    std::vector<int> seen;
    ArrayExtensions::ForEach(items, [&](int v) { seen.push_back(v); });
    EXPECT_EQ(seen, items);
    std::vector<int> none;
    ArrayExtensions::ForEach(none, [&](int) { ADD_FAILURE() << "called on an empty array"; });

    // 7 occurs at positions 1 and 3, and the first one counts.
    EXPECT_EQ(ArrayExtensions::IndexOf(items, 7), 1);
    EXPECT_EQ(ArrayExtensions::IndexOf(items, 5), -1);
    EXPECT_EQ(ArrayExtensions::IndexOf({}, 0), -1);
}

TEST(ArrayExtensionsScan, MaxOfIntegers) {
    struct Case {
        std::vector<int> items;
        int expected;
    };
    // An empty list gives the smallest int, the same result as a list holding only that value, so
    // callers cannot tell the two apart.
    const Case cases[] = {
        {{}, std::numeric_limits<int>::min()},
        {{-5, -2, -9}, -2},
        {{3, 9, 1}, 9},
        {{std::numeric_limits<int>::min()}, std::numeric_limits<int>::min()},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ArrayExtensions::Max(c.items), c.expected);
    }
    EXPECT_EQ(ArrayExtensions::Max(std::vector<int>{}), -2147483647 - 1);
}

TEST(ArrayExtensionsScan, MaxOfFloatsSkipsNaN) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        std::vector<float> items;
        float expected;
    };
    // The results are those of a scan that starts at the lowest finite float and takes only
    // greater items. NaN is never greater, so it is skipped in either position, and a lone
    // negative infinity loses to the starting value.
    const Case cases[] = {
        {{}, -3.4028235e38f},    {{nan, 2.5f}, 2.5f}, {{2.5f, nan}, 2.5f},      {{nan}, -3.4028235e38f},
        {{-1.0f, -0.5f}, -0.5f}, {{1.0f, inf}, inf},  {{-inf}, -3.4028235e38f},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ArrayExtensions::Max(c.items), c.expected);
    }
}

}  // namespace
