/*
 * Checks text helpers for emptiness, counting, UTF-8 and Base64 conversion and dropping characters
 * above the basic plane, plus a helper that turns a small number into a hex digit. Most tests walk
 * a table of inputs and expected results and share no state. Strings are handled as UTF-8 bytes,
 * so malformed sequences are spelled out byte by byte. Only the hex digit test needs a simulated
 * engine, because a value out of range is logged.
 */
#include "storage/StringExtension.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "Bytes.h"
#include "backends/sim/SimEngine.h"
#include "numeric/FormatError.h"
#include "storage/ByteExtension.h"

using namespace CoinShell;

namespace {

using Sorvani::MiniGame::Coin::ByteExtension;
using Sorvani::MiniGame::Coin::FormatError;
using Sorvani::MiniGame::Coin::StringExtension;

TEST(StringExtensionTest, AbsentDiffersFromEmptyOnlyInName) {
    std::string empty, text = "x";
    EXPECT_TRUE(StringExtension::IsNullOrEmpty(std::optional<std::string>{}));
    EXPECT_TRUE(StringExtension::IsNullOrEmpty(std::optional<std::string>{""}));
    EXPECT_FALSE(StringExtension::IsNullOrEmpty(std::optional<std::string>{"x"}));
    // A null pointer counts as empty just as an optional without a value does.
    EXPECT_TRUE(StringExtension::IsNullOrEmpty(static_cast<const std::string*>(nullptr)));
    EXPECT_TRUE(StringExtension::IsNullOrEmpty(&empty));
    EXPECT_FALSE(StringExtension::IsNullOrEmpty(&text));
    EXPECT_TRUE(StringExtension::Any(&text));
    EXPECT_FALSE(StringExtension::Any(std::optional<std::string>{}));
}

TEST(StringExtensionTest, CountValueCountsNonOverlappingFromTheLeft) {
    struct Case {
        const char* source;
        const char* value;
        int count;
    };
    // The search goes on after the end of each match. In "aaa" the match at 0 moves it to 2, where
    // a single "a" is left, so the count is 1.
    for (auto c : {Case{"aaaa", "aa", 2},
                   {"aaa", "aa", 1},
                   {"abc", "d", 0},
                   {"", "a", 0},
                   {"aAaA", "a", 2},
                   {"コインコイン", "コイン", 2}}) {
        EXPECT_EQ(StringExtension::CountValue(c.source, c.value), c.count) << c.source << "/" << c.value;
    }
    // An empty search value is refused with an exception, so callers must rule it out first.
    EXPECT_THROW(StringExtension::CountValue("abc", ""), std::invalid_argument);
}

TEST(StringExtensionTest, Utf8ConversionsReplaceInvalidInputAndKeepTheBom) {
    EXPECT_EQ(StringExtension::ToBytesFromString("aé"), (std::vector<std::uint8_t>{'a', 0xC3, 0xA9}));
    // The byte FF cannot occur in UTF-8 and becomes the replacement character U+FFFD, which is EF
    // BF BD.
    EXPECT_EQ(StringExtension::ToBytesFromString("a\xFF"),
              (std::vector<std::uint8_t>{'a', 0xEF, 0xBF, 0xBD}));
    // The expected text is split because "A" is a hex digit and would otherwise be read as part of
    // the escape before it.
    EXPECT_EQ(StringExtension::ToStringFromBytes(FromHex("efbbbf41")),
              "\xEF\xBB\xBF"
              "A");
    // C3 opens a two-byte sequence that never ends, which gives one replacement character.
    EXPECT_EQ(StringExtension::ToStringFromBytes(FromHex("41c3")), "A\xEF\xBF\xBD");
    EXPECT_EQ(StringExtension::ToStringFromBytes({}), "");
}

TEST(StringExtensionTest, Base64MatchesTheStandardVectors) {
    struct Case {
        const char* text;
        const char* base64;
    };
    // The texts cover each remainder of the length by three: one byte left over ends in "==", two
    // end in "=", and none needs padding.
    for (auto c : {Case{"", ""},
                   {"f", "Zg=="},
                   {"fo", "Zm8="},
                   {"foo", "Zm9v"},
                   {"foob", "Zm9vYg=="},
                   {"fooba", "Zm9vYmE="},
                   {"foobar", "Zm9vYmFy"},
                   {"abc", "YWJj"}}) {
        EXPECT_EQ(StringExtension::ToBase64FromString(c.text), c.base64);
        EXPECT_EQ(StringExtension::ToBytesFromBase64(c.base64), BytesOf(c.text)) << c.base64;
    }
    std::vector<std::uint8_t> all;
    all.reserve(256);
    for (int i = 0; i < 256; ++i) {
        all.push_back(static_cast<std::uint8_t>(i));
    }
    auto encoded = StringExtension::ToBase64FromBytes(all);
    EXPECT_EQ(encoded.find('\n'), std::string::npos);
    // 256 bytes make 85 groups of three and one byte over. The last group FC FD FE gives "/P3+",
    // and the leftover FF gives "/w==".
    EXPECT_EQ(encoded.substr(encoded.size() - 8), "/P3+/w==");
    EXPECT_EQ(StringExtension::ToBytesFromBase64(encoded), all);
}

TEST(StringExtensionTest, MalformedBase64IsAFormatError) {
    // Covers missing or misplaced padding, data after padding, white space, and the "-" and "_" of
    // the URL alphabet. White space is an error here, not skipped.
    for (const char* bad :
         {"Zg=", "Zg", "Z===", "====", "Zg==Zg==", "Zm9v\n", " Zm9v", "Zm-v", "Zm9v_A==", "Z=g="}) {
        EXPECT_THROW(StringExtension::ToBytesFromBase64(bad), FormatError) << bad;
    }
}

TEST(StringExtensionTest, TrimSurrogateDropsCharactersAboveTheBasicPlane) {
    struct Case {
        const char* source;
        const char* trimmed;
    };
    // Four-byte characters are dropped, and so is a surrogate encoded in three bytes (ED A0 80).
    // U+FFFF is the last character that stays. A sequence cut off at the end is dropped, not
    // replaced.
    for (auto c : {Case{"a\xF0\x9F\x98\x80"
                        "b",
                        "ab"},
                   {"\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD", ""},
                   {"コイン\xF0\xA0\x80\x8B!", "コイン!"},
                   {"a\xED\xA0\x80"
                    "b",
                    "ab"},
                   {"\xEF\xBF\xBF", "\xEF\xBF\xBF"},
                   {"plain", "plain"},
                   {"a\xF0\x9F", "a"}}) {
        EXPECT_EQ(StringExtension::TrimSurrogate(c.source), c.trimmed);
    }
}

TEST(ByteExtensionTest, ToCharWritesHexDigitsAndLogsOutOfRange) {
    Backends::Sim::SimEngine sim;
    EXPECT_EQ(ByteExtension::ToChar(11), 'b');
    EXPECT_EQ(ByteExtension::ToChar(11, false), 'B');
    EXPECT_EQ(ByteExtension::ToChar(0), '0');
    EXPECT_EQ(ByteExtension::ToChar(15, false), 'F');
    EXPECT_TRUE(sim.log.Entries().empty());
    // 16 is the first value without a single hex digit. The caller gets '?' and the log names the
    // value in decimal.
    EXPECT_EQ(ByteExtension::ToChar(16), '?');
    EXPECT_EQ(ByteExtension::ToChar(255, false), '?');
    EXPECT_EQ(sim.log.Texts(),
              (std::vector<std::string>{"Error! ToChar() byte = 16", "Error! ToChar() byte = 255"}));
    EXPECT_EQ(sim.log.CountLevel(Platform::LogLevel::Error), 2u);
}

}  // namespace
