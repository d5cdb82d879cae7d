/*
 * Runs the UTF-8 sanitiser and validator over a table of byte strings, where a row pairs an input
 * with the text expected once its ill-formed parts are replaced. One parameterised test draws
 * three checks from a row: the exact output, the verdict on the input, and the verdict on the
 * output. Validity has no column of its own, because an input equal to its expected text is taken
 * to be valid. A last test covers the overload that takes a span of bytes.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "engine/Utf8.h"

using namespace CoinShell;

namespace {

using Engine::Utf8;

// "R" marks where one U+FFFD is expected: one per maximal subpart of an ill-formed sequence.
struct SanitizeCase {
    const char* name;
    // A std::string rather than a C string, so a row can hold a NUL byte if it is built with an
    // explicit length, as NulKept is.
    std::string input;
    std::string expected;
};

std::string R(int n = 1) {
    std::string out;
    for (int i = 0; i < n; ++i) {
        out += Utf8::REPLACEMENT;
    }
    return out;
}

// Names the case in test output instead of dumping its bytes.
void PrintTo(const SanitizeCase& c, std::ostream* os) {
    *os << c.name;
}

class Utf8Sanitize : public ::testing::TestWithParam<SanitizeCase> {};

TEST_P(Utf8Sanitize, ReplacesEachMaximalSubpart) {
    const auto& c = GetParam();
    EXPECT_EQ(Utf8::Sanitize(c.input), c.expected);
    // Sanitising must change a text exactly when that text is invalid.
    EXPECT_EQ(Utf8::IsValid(c.input), c.input == c.expected);
    EXPECT_TRUE(Utf8::IsValid(Utf8::Sanitize(c.input)));
}

// The number of marks depends on how far a sequence could still have been well formed. E3 81
// begins a possible three-byte sequence, so cut short it gives one mark; E0 needs A0 to BF next,
// so E0 80 AF gives three. Some literals are split after a hex escape because a following b would
// be read as another digit of it. The lambda makes the row's name the test's suffix, so names must
// be unique and alphanumeric.
INSTANTIATE_TEST_SUITE_P(
    Cases, Utf8Sanitize,
    ::testing::Values(
        SanitizeCase{"Empty", "", ""},
        SanitizeCase{"Ascii", "plain text, long enough for words", "plain text, long enough for words"},
        SanitizeCase{"ValidMultibyte", "a\xC3\xA9\xE3\x81\x82\xF0\x9F\x98\x80z",
                     "a\xC3\xA9\xE3\x81\x82\xF0\x9F\x98\x80z"},
        SanitizeCase{"Boundaries",
                     "\x7F\xC2\x80\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBF\xF0\x90\x80\x80\xF4\x8F\xBF\xBF",
                     "\x7F\xC2\x80\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBF\xF0\x90\x80\x80\xF4\x8F\xBF\xBF"},
        SanitizeCase{"LoneContinuation",
                     "a\x80"
                     "b",
                     "a" + R() + "b"},
        SanitizeCase{"ContinuationRun", "\x80\xBF\x80", R(3)},
        SanitizeCase{"OverlongTwoByte", "\xC0\xAF", R(2)}, SanitizeCase{"OverlongC1", "\xC1\xBF", R(2)},
        SanitizeCase{"OverlongThreeByte", "\xE0\x80\xAF", R(3)},
        SanitizeCase{"OverlongFourByte", "\xF0\x80\x80\xAF", R(4)},
        SanitizeCase{"Surrogate", "\xED\xA0\x80", R(3)}, SanitizeCase{"LowSurrogate", "\xED\xBF\xBF", R(3)},
        SanitizeCase{"LastBeforeSurrogates", "\xED\x9F\xBF", "\xED\x9F\xBF"},
        SanitizeCase{"AboveU10FFFF", "\xF4\x90\x80\x80", R(4)},
        SanitizeCase{"LeadF5", "\xF5\x80\x80\x80", R(4)},
        SanitizeCase{"FiveByteLead", "\xF8\x88\x80\x80\x80", R(5)},
        SanitizeCase{"SixByteLead", "\xFC\x84\x80\x80\x80\x80", R(6)},
        SanitizeCase{"FE",
                     "a\xFE\xFF"
                     "b",
                     "a" + R(2) + "b"},
        SanitizeCase{"TruncatedTwoAtEnd", "a\xC3", "a" + R()},
        SanitizeCase{"TruncatedThreeAtEnd", "a\xE3\x81", "a" + R()},
        SanitizeCase{"TruncatedFourAtEnd", "a\xF0\x9F\x98", "a" + R()},
        SanitizeCase{"TruncatedThenAscii", "\xE3\x81z", R() + "z"},
        SanitizeCase{"TruncatedThenLead", "\xF0\x9F\xC3\xA9", R() + "\xC3\xA9"},
        SanitizeCase{"TruncatedBeforeTruncated", "\xE3\x81\xE3\x81", R(2)},
        // The sequence of the Unicode standard's own example (its table 3-8).
        SanitizeCase{"StandardExample", "\x61\xF1\x80\x80\xE1\x80\xC2\x62\x80\x63\x80\xBF\x64",
                     "a" + R() + R() + R() + "b" + R() + "c" + R(2) + "d"},
        SanitizeCase{"InvalidAfterLongAscii", std::string(40, 'x') + "\xFF" + std::string(9, 'y'),
                     std::string(40, 'x') + R() + std::string(9, 'y')},
        SanitizeCase{"NulKept", std::string("a\0b", 3), std::string("a\0b", 3)}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(Utf8, ByteSpanFormMatchesTextForm) {
    // Only the FF is ill-formed here; C3 A9 is a complete two-byte sequence and stays.
    std::vector<std::uint8_t> bytes = {0x68, 0xC3, 0xA9, 0xFF, 0x21};
    EXPECT_EQ(Utf8::Sanitize(std::span<const std::uint8_t>(bytes)), "h\xC3\xA9" + R() + "!");
}

}  // namespace
