/*
 * Checks the zero test, the rounding to decimal digits and the replacing of one component for
 * vectors of two and three components. The table tests run a case through the three-component
 * helpers and then its x and y through the two-component ones, so both must give the same answers.
 */
#include <gtest/gtest.h>

#include <limits>

#include "util/Vector2Extensions.h"
#include "util/Vector3Extensions.h"

using namespace CoinShell;

namespace {

using Platform::Vector2;
using Platform::Vector3;
using Sorvani::MiniGame::Coin::Vector2Extensions;
using Sorvani::MiniGame::Coin::Vector3Extensions;

constexpr float NaN = std::numeric_limits<float>::quiet_NaN();

TEST(VectorExtensions, ZeroTestUsesTheSinglePrecisionSquaredLength) {
    struct Case {
        Vector3 v;
        bool zero = false;
    };
    // The square of 1e-30 underflows to 0 in single precision, so that vector counts as zero; the
    // square of 1e-19 is about 1e-38, still above 0. A vector with a NaN counts as zero, even
    // beside a 1.
    const Case cases[] = {
        {{0, 0, 0}, true},       {{NaN, 0, 0}, true}, {{1e-30f, 0, 0}, true},
        {{0, 0.001f, 0}, false}, {{-1, 0, 0}, false}, {{1e-19f, 0, 0}, false},
        {{0, 0, 1e-30f}, true},  {{0, 0, 2}, false},  {{0, NaN, 1}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.v.x << ", " << c.v.y << ", " << c.v.z);
        EXPECT_EQ(Vector3Extensions::IsZeroVector(c.v), c.zero);
        EXPECT_EQ(Vector3Extensions::IsNotZeroVector(c.v), !c.zero);
        // Only without a z part do both vectors have the same squared length.
        if (c.v.z == 0) {
            Vector2 flat{c.v.x, c.v.y};
            EXPECT_EQ(Vector2Extensions::IsZeroVector(flat), c.zero);
            EXPECT_EQ(Vector2Extensions::IsNotZeroVector(flat), !c.zero);
        }
    }
}

TEST(VectorExtensions, RoundDigitRoundsHalvesToEven) {
    struct Case {
        Vector3 v;
        int digits = 0;
        Vector3 expected;
    };
    // 1.25 to one digit scales to 12.5 and goes to the even 12, giving 1.2; likewise 2.5 becomes 2
    // but 3.5 becomes 4.
    const Case cases[] = {
        {{1.25f, -2.675f, 0}, 1, {1.2f, -2.7f, 0}},
        {{2.5f, 3.5f, -0.5f}, 0, {2, 4, -0.0f}},
        {{0.125f, 1.0f / 3, 7}, 2, {0.12f, 0.33f, 7}},
        {{1.23456f, -9.87654f, 0.5f}, 3, {1.235f, -9.877f, 0.5f}},
        // 8388.609 scaled is 8388609, an odd integer above 2^23 that must not move to its even neighbour.
        {{8388.609f, -8388.609f, 0}, 3, {8388609 / 1000.0f, -8388609 / 1000.0f, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.v.x << ", " << c.v.y << ", " << c.v.z << " to " << c.digits);
        EXPECT_EQ(Vector3Extensions::RoundDigit(c.v, c.digits), c.expected);
        EXPECT_EQ(Vector2Extensions::RoundDigit({c.v.x, c.v.y}, c.digits),
                  (Vector2{c.expected.x, c.expected.y}));
    }
}

TEST(VectorExtensions, SettersReplaceOneComponentOfACopy) {
    const Vector3 v{1, 2, 3};
    EXPECT_EQ(Vector3Extensions::SetX(v, 9), (Vector3{9, 2, 3}));
    EXPECT_EQ(Vector3Extensions::SetY(v, 9), (Vector3{1, 9, 3}));
    EXPECT_EQ(Vector3Extensions::SetZ(v, 9), (Vector3{1, 2, 9}));
    const Vector2 w{1, 2};
    EXPECT_EQ(Vector2Extensions::SetX(w, 9), (Vector2{9, 2}));
    EXPECT_EQ(Vector2Extensions::SetY(w, 9), (Vector2{1, 9}));
    EXPECT_EQ(v, (Vector3{1, 2, 3}));
    EXPECT_EQ(w, (Vector2{1, 2}));
}

}  // namespace
