/*
 * Pins the exact results of the number helpers, above all at the edges: wrapping, saturation,
 * reversed ranges, ties in rounding, NaN and text formats. Most tests loop over a small local
 * table and stream the input into the failure message, so a bad row can be found. The int and long
 * forms, and the float and double forms, are often given the same values to show that they agree,
 * with extra values that the narrower type could not hold. The tests share no state.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "numeric/DoubleExtension.h"
#include "numeric/FloatExtensions.h"
#include "numeric/FormatError.h"
#include "numeric/GCHelper.h"
#include "numeric/IntExtensions.h"
#include "numeric/LongExtensions.h"

namespace {

using namespace Sorvani::MiniGame::Coin;
using Clamp = IntExtensions::InvalidRangeClampType;
// The trailing underscore keeps the name clear of the standard INT_MAX macro, which would
// otherwise replace it.
constexpr int INT_MAX_ = std::numeric_limits<int>::max();
constexpr int INT_MIN_ = std::numeric_limits<int>::min();

TEST(IntExtensionsTest, GetDigitFollowsTheSinglePrecisionLogarithm) {
    struct Case {
        int n;
        int digits;
    };
    // 99999999 has eight digits but gives 9: the nearest float is 100000000, whose logarithm is 8,
    // and one is added. Zero and the negative -5 count as one digit.
    for (auto c : {Case{0, 1}, {9, 1}, {10, 2}, {99, 2}, {100, 3}, {-5, 1}, {INT_MAX_, 10}, {99999999, 9}}) {
        EXPECT_EQ(IntExtensions::GetDigit(c.n), c.digits) << c.n;
    }
    EXPECT_EQ(LongExtensions::GetDigit(std::int64_t{10000000000}), 11);
    EXPECT_EQ(LongExtensions::GetDigit(0), 1);
}

TEST(IntExtensionsTest, ToCharGivesDigitsAndQuestionMarkOtherwise) {
    EXPECT_EQ(IntExtensions::ToChar(0), '0');
    EXPECT_EQ(IntExtensions::ToChar(9), '9');
    for (int n : {10, -1, INT_MIN_}) {
        EXPECT_EQ(IntExtensions::ToChar(n), '?') << n;
    }
    // The low 32 bits of this value are 5, so a cut to int would wrongly give '5'; the question
    // mark shows that the full width is tested.
    EXPECT_EQ(LongExtensions::ToChar(std::int64_t{1} << 32 | 5), '?');
    EXPECT_EQ(LongExtensions::ToChar(7), '7');
}

TEST(IntExtensionsTest, RepeatWrapsIntoTheLength) {
    struct Case {
        int n, length, result;
    };
    // The result has to lie in 0 to length - 1 even for negative input: -7 % 3 is -1 in C++, and
    // adding 3 gives 2. A length of zero or less gives 0 instead of a division by it.
    for (auto c :
         {Case{-1, 3, 2}, {3, 3, 0}, {7, 0, 0}, {7, -2, 0}, {-7, 3, 2}, {INT_MIN_, 7, 5}, {5, 3, 2}}) {
        EXPECT_EQ(IntExtensions::Repeat(c.n, c.length), c.result) << c.n << " " << c.length;
        EXPECT_EQ(LongExtensions::Repeat(c.n, c.length), c.result) << c.n << " " << c.length;
    }
    // 2^40 leaves 1 when divided by 3, so its negative wraps to 2; the value does not fit an int.
    EXPECT_EQ(LongExtensions::Repeat(-(std::int64_t{1} << 40), 3), 2);
}

TEST(IntExtensionsTest, PowMultipliesWithWrappingOrRoundsTheFloatPower) {
    struct Case {
        int n, p, result;
    };
    // Products keep their low 32 bits: 2^31 becomes the smallest int, 2^32 becomes 0, and 3^21 =
    // 10460353203 becomes 1870418611. A negative exponent takes the floating-point power and
    // rounds it, so 2^-1 = 0.5 goes to the even 0 while 1^-3 stays 1.
    for (auto c : {Case{2, 10, 1024},
                   {5, 0, 1},
                   {0, 0, 1},
                   {2, -1, 0},
                   {1, -3, 1},
                   {2, 31, INT_MIN_},
                   {2, 32, 0},
                   {-3, 3, -27},
                   {3, 21, static_cast<int>(10460353203LL & 0xFFFFFFFF)},
                   {-1, INT_MAX_, -1}}) {
        EXPECT_EQ(IntExtensions::Pow(c.n, c.p), c.result) << c.n << "^" << c.p;
    }
    EXPECT_EQ(LongExtensions::Pow(2, 40), std::int64_t{1} << 40);
    // The long form wraps at 64 bits instead, so this single bit is shifted out.
    EXPECT_EQ(LongExtensions::Pow(2, 64), 0);
    EXPECT_EQ(LongExtensions::Pow(4, -1), 0);
}

TEST(IntExtensionsTest, ClampHandlesReversedRangesByRule) {
    // With min 10 above max 0, the order of the tests decides. By default 5 < 10 is found first
    // and gives 10; PreferMax finds 5 > 0 first and gives 0; ExchangeMinMax swaps the bounds to 0
    // and 10, so 5 is kept.
    EXPECT_EQ(IntExtensions::Clamp(5, 10, 0), 10);
    EXPECT_EQ(IntExtensions::Clamp(5, 10, 0, Clamp::PreferMax), 0);
    EXPECT_EQ(IntExtensions::Clamp(5, 10, 0, Clamp::ExchangeMinMax), 5);
    EXPECT_EQ(IntExtensions::Clamp(-3, 10, 0, Clamp::ExchangeMinMax), 0);
    EXPECT_EQ(IntExtensions::Clamp(11, 10, 0, Clamp::ExchangeMinMax), 10);
    // A value outside the enumeration falls back to the ordinary rule, min tested first.
    EXPECT_EQ(IntExtensions::Clamp(5, 10, 0, static_cast<Clamp>(7)), 10);
    // In a range that is the right way round, PreferMax makes no difference.
    EXPECT_EQ(IntExtensions::Clamp(-5, 0, 10, Clamp::PreferMax), 0);
    EXPECT_EQ(IntExtensions::Clamp(15, 0, 10), 10);
    EXPECT_EQ(IntExtensions::Clamp(std::int64_t{5}, std::int64_t{10}, std::int64_t{0}), 10);
    // The low 32 bits of 2^40 are 0, so clamping after a cut to int would give 0 instead of 100.
    EXPECT_EQ(LongExtensions::Clamp(std::int64_t{1} << 40, 0, 100), 100);
    // MinClamp applies a lower bound and MaxClamp an upper one, so the same pair gives 5 and then
    // 3.
    EXPECT_EQ(IntExtensions::MinClamp(3, 5), 5);
    EXPECT_EQ(IntExtensions::MaxClamp(3, 5), 3);
    EXPECT_EQ(LongExtensions::MinClamp(-(std::int64_t{1} << 40), 0), 0);
    EXPECT_EQ(LongExtensions::MaxClamp(std::int64_t{1} << 40, 9), 9);
}

TEST(IntExtensionsTest, JapaneseNumbersUseManAndOku) {
    struct Case {
        int v;
        const char* text;
    };
    // Digits are grouped by four: 万 stands for 10^4 and 億 for 10^8. Groups are not padded, and an
    // empty 万 group is left out, so 100000005 is 1億5. The last group is written even when it is
    // zero, so 10000 is 1万0.
    for (auto c : {Case{0, "0"},
                   {9999, "9999"},
                   {10000, "1万0"},
                   {12345, "1万2345"},
                   {100000005, "1億5"},
                   {123456789, "1億2345万6789"},
                   {INT_MAX_, "21億4748万3647"},
                   {100010000, "1億1万0"},
                   {-12345, "-2345"}}) {
        EXPECT_EQ(IntExtensions::ToJapaneseNumbersString(c.v), c.text) << c.v;
    }
}

TEST(GCHelperTest, SmallNumbersAreSharedConstantTexts) {
    EXPECT_EQ(GCHelper::ToStringFast(5), "5");
    // Below 100, giving a format at all selects the two-digit text, and its content is not looked
    // at: "anything" does not throw, the empty format still pads, and "D5" does not widen 42 to
    // five digits.
    EXPECT_EQ(GCHelper::ToStringFast(5, "anything"), "05");
    EXPECT_EQ(GCHelper::ToStringFast(0, ""), "00");
    EXPECT_EQ(GCHelper::ToStringFast(42), "42");
    EXPECT_EQ(GCHelper::ToStringFast(42, "D5"), "42");
    for (int n = 0; n < 100; ++n) {
        EXPECT_EQ(GCHelper::ToStringFast(n), std::to_string(n));
        // The same storage every time: nothing is created per call.
        EXPECT_EQ(GCHelper::ToStringFast(n).data(), GCHelper::ToStringFast(n).data());
    }
}

TEST(GCHelperTest, OtherNumbersAreFormatted) {
    struct Case {
        int n;
        std::optional<std::string_view> format;
        const char* text;
    };
    // Numbers outside 0 to 99 do have their format read. The width of D counts digits without the
    // sign, so -3 with d3 is -003. The case of X sets the case of the letters, and -1 is shown as
    // its 32-bit pattern. An empty format acts like none here.
    for (auto c : {Case{100, std::nullopt, "100"},
                   {-3, std::nullopt, "-3"},
                   {INT_MIN_, std::nullopt, "-2147483648"},
                   {100, "D5", "00100"},
                   {-3, "d3", "-003"},
                   {255, "X", "FF"},
                   {255, "x4", "00ff"},
                   {-1, "X", "FFFFFFFF"},
                   {123, "G", "123"},
                   {123, "", "123"}}) {
        EXPECT_EQ(GCHelper::ToStringFast(c.n, c.format), c.text) << c.n;
    }
    // Uses 100 because a number from 0 to 99 would take the shared text without reading the
    // format, and nothing would be thrown.
    for (const char* bad : {"Q", "D-1", "Dx", "D123"}) {
        EXPECT_THROW(GCHelper::ToStringFast(100, bad), FormatError) << bad;
    }
}

TEST(FloatExtensionsTest, RoundingToIntegers) {
    struct Case {
        float v;
        int ceil, floor, round;
    };
    // Round sends ties to the even neighbour: 1.5 and 2.5 both give 2, and -1.5 gives -2. The
    // values are exact in both precisions, so one table serves the float and double helpers.
    for (auto c : {Case{0.5f, 1, 0, 0},
                   {1.5f, 2, 1, 2},
                   {2.5f, 3, 2, 2},
                   {-0.5f, 0, -1, 0},
                   {-1.5f, -1, -2, -2},
                   {2.4f, 3, 2, 2},
                   {-2.6f, -2, -3, -3},
                   {3.0f, 3, 3, 3}}) {
        EXPECT_EQ(FloatExtensions::Ceil(c.v), c.ceil) << c.v;
        EXPECT_EQ(FloatExtensions::Floor(c.v), c.floor) << c.v;
        EXPECT_EQ(FloatExtensions::Round(c.v), c.round) << c.v;
        EXPECT_EQ(DoubleExtension::Ceil(c.v), c.ceil) << c.v;
        EXPECT_EQ(DoubleExtension::Floor(c.v), c.floor) << c.v;
        EXPECT_EQ(DoubleExtension::Round(c.v), c.round) << c.v;
    }
    // Double precision keeps a fraction that single precision would round away.
    EXPECT_EQ(DoubleExtension::Round(16777216.5), 16777216);
    // A tie between 16777217 and 16777218, settled for the even one.
    EXPECT_EQ(DoubleExtension::Round(16777217.5), 16777218);
}

TEST(FloatExtensionsTest, RoundingIsExactWhereAddingAHalfWouldRoundTwice) {
    // v + 0.5 rounds up to 1 in single precision for the float just below a half, and to the next
    // even integer for every odd integer from 2^23 to 2^24, where floats are one apart.
    EXPECT_EQ(FloatExtensions::Round(0.49999997f), 0);
    EXPECT_EQ(FloatExtensions::Round(-0.49999997f), 0);
    EXPECT_EQ(DoubleExtension::Round(0.49999999999999994), 0);
    EXPECT_EQ(DoubleExtension::Round(-0.49999999999999994), 0);
    // Walks about two million odd integers with both signs. ASSERT stops at the first wrong one
    // instead of printing a failure for each.
    for (int n = (1 << 23) + 1; n < (1 << 24); n += 2) {
        ASSERT_EQ(FloatExtensions::Round(static_cast<float>(n)), n);
        ASSERT_EQ(FloatExtensions::Round(static_cast<float>(-n)), -n);
    }
    // Just below 2^23 floats are half apart, so this is the largest float with a fraction. It is a
    // true tie and goes to the even 8388608, as the next two go to 4194304 and 4194306.
    EXPECT_EQ(FloatExtensions::Round(8388607.5f), 8388608);
    EXPECT_EQ(FloatExtensions::Round(4194304.5f), 4194304);
    EXPECT_EQ(FloatExtensions::Round(4194305.5f), 4194306);
    EXPECT_EQ(DoubleExtension::Round(2147483646.5), 2147483646);
}

TEST(FloatExtensionsTest, ConversionsSaturateOutsideTheIntRange) {
    float inf = std::numeric_limits<float>::infinity();
    // 3e9 is above the int range and -3e9 below it, so each stops at the nearer limit; a plain
    // cast would be undefined behaviour.
    EXPECT_EQ(FloatExtensions::Floor(3e9f), INT_MAX_);
    EXPECT_EQ(FloatExtensions::Ceil(-3e9f), INT_MIN_);
    EXPECT_EQ(FloatExtensions::Round(inf), INT_MIN_);
    EXPECT_EQ(FloatExtensions::Round(-inf), INT_MIN_);
    EXPECT_EQ(FloatExtensions::Round(std::nanf("")), 0);
    EXPECT_EQ(DoubleExtension::Floor(1e300), INT_MAX_);
    EXPECT_EQ(DoubleExtension::Ceil(std::nan("")), 0);
    // Zero to the power -1 is infinity in floating point, so the result equals what Round gives
    // for infinity above.
    EXPECT_EQ(IntExtensions::Pow(0, -1), INT_MIN_);
}

TEST(FloatExtensionsTest, AnglesWrap) {
    struct Case {
        float degree, a360, a180;
    };
    // Angle360 brings the angle into one positive turn, and Angle180 gives the same direction
    // above -180 and up to 180, so -180 becomes 180. For -720.25, adding three turns (1080) gives
    // 359.75, and taking one off gives -0.25.
    for (auto c : {Case{-90, 270, -90},
                   {720, 0, 0},
                   {270, 270, -90},
                   {180, 180, 180},
                   {-180, 180, 180},
                   {360, 0, 0},
                   {45.5f, 45.5f, 45.5f},
                   {-720.25f, 359.75f, -0.25f}}) {
        EXPECT_FLOAT_EQ(FloatExtensions::Angle360(c.degree), c.a360) << c.degree;
        EXPECT_FLOAT_EQ(FloatExtensions::Angle180(c.degree), c.a180) << c.degree;
    }
    // A tiny negative angle rounds to 360 in single precision; it must not leave the range.
    float a = FloatExtensions::Angle360(-1e-6f);
    EXPECT_TRUE(a >= 0.0f && a <= 360.0f) << a;
}

TEST(FloatExtensionsTest, ComparisonAndClamps) {
    float nan = std::nanf("");
    EXPECT_FALSE(FloatExtensions::IsNotEqual(1.0f, 1.0f));
    // The second value is the next float after 1, so the comparison has no tolerance.
    EXPECT_TRUE(FloatExtensions::IsNotEqual(1.0f, 1.0000001f));
    // With NaN on either side the answer is false, the opposite of what the != operator gives.
    EXPECT_FALSE(FloatExtensions::IsNotEqual(nan, 1.0f));
    EXPECT_FALSE(FloatExtensions::IsNotEqual(1.0f, nan));
    EXPECT_EQ(FloatExtensions::Clamp(5, 0, 1), 1);
    EXPECT_EQ(FloatExtensions::Clamp(-5, 0, 1), 0);
    EXPECT_EQ(FloatExtensions::Clamp(0.5f, 0, 1), 0.5f);
    EXPECT_EQ(FloatExtensions::MinClamp(1, 2), 2);
    EXPECT_EQ(FloatExtensions::MaxClamp(1, 2), 1);
    // NaN fails every comparison, so the bound is returned.
    EXPECT_EQ(FloatExtensions::MinClamp(nan, 2), 2);
    EXPECT_EQ(FloatExtensions::MaxClamp(nan, 2), 2);
}

}  // namespace
