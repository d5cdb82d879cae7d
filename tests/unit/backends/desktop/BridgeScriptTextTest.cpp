/*
 * Checks the text that goes into the bridge scripts, from one quoted literal up to the finished
 * entries and their guard. Literals are read back by the small decoder LiteralValue, so the tests
 * compare what a literal holds and leave open how it is escaped. WithinBounds builds on that
 * decoder and repeats the comparison of an address with its two bounds. The last test compares
 * exact script text instead, so a change of escaping or layout shows there.
 */
#include "backends/desktop/BridgeScriptText.h"
#include "engine/PageTrust.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>

using namespace CoinShell;
using namespace CoinShell::Backends::Desktop;

namespace {

// The -1 lies outside 0 to 15, so LiteralValue can tell a character that is no digit from the
// digit 0.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// Three bytes are enough because an escape has at most four hex digits: 0x2028 becomes E2 80 A8.
// The halves of a surrogate pair would each be encoded alone and not joined into one four-byte
// character, so the NonBmp case passes only while ScriptText leaves such characters unescaped.
void AppendUtf8(std::string& out, unsigned code) {
    if (code < 0x80) {
        out.push_back(static_cast<char>(code));
    } else if (code < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (code >> 6)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xE0 | (code >> 12)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
}

// The text that a script's string literal between single quotes holds, read as a JavaScript engine
// reads it (the escapes ScriptText may write); none when it is no such literal: an unescaped quote,
// a line terminator or a NUL (which would end the C string the script is handed over as).
std::optional<std::string> LiteralValue(std::string_view quoted) {
    std::string value;
    for (size_t i = 0; i < quoted.size(); ++i) {
        const char c = quoted[i];
        // The two separators U+2028 and U+2029 take three bytes each in UTF-8, so they are matched
        // against the start of the remaining text.
        if (c == '\'' || c == '\n' || c == '\r' || c == '\0' ||
            quoted.substr(i).starts_with("\xE2\x80\xA8") || quoted.substr(i).starts_with("\xE2\x80\xA9")) {
            return std::nullopt;
        }
        if (c != '\\') {
            value.push_back(c);
            continue;
        }
        // A backslash at the very end would escape the closing quote, and the literal would run on
        // into the script.
        if (++i >= quoted.size()) {
            return std::nullopt;
        }
        const char e = quoted[i];
        const size_t digits = e == 'x' ? 2 : e == 'u' ? 4 : 0;
        if (digits == 0) {
            if (e != '\'' && e != '\\') {
                return std::nullopt;
            }
            value.push_back(e);
            continue;
        }
        unsigned code = 0;
        for (size_t d = 1; d <= digits; ++d) {
            // At this point i stands on the x or u, so the digits are at i + 1 onwards. Text that
            // ends too early counts as a wrong digit and is never read past its end.
            const int digit = i + d < quoted.size() ? HexDigit(quoted[i + d]) : -1;
            if (digit < 0) {
                return std::nullopt;
            }
            code = code * 16 + static_cast<unsigned>(digit);
        }
        // This moves i to the last digit, and the loop's own step goes past it: for \x30 it goes
        // from the x to the 0.
        i += digits;
        AppendUtf8(value, code);
    }
    return value;
}

struct QuotingCase {
    // Becomes the last part of the test's name, where GoogleTest takes letters, digits and
    // underscores.
    const char* name;
    // A std::string rather than a C string, because the Nul case holds a zero byte and gives its
    // length, 3, explicitly.
    std::string text;
};

class ScriptQuoting : public ::testing::TestWithParam<QuotingCase> {};

TEST_P(ScriptQuoting, TheLiteralHoldsTheTextAsGiven) {
    const std::string& text = GetParam().text;
    // A literal that would break the script decodes to no value, which is unequal to any text, the
    // empty one included.
    EXPECT_EQ(LiteralValue(ScriptText(text)), text);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ScriptQuoting,
    ::testing::Values(QuotingCase{"Empty", ""}, QuotingCase{"Ascii", "http://127.0.0.1:8080/"},
                      QuotingCase{"Quotes", "it's \"quoted\""}, QuotingCase{"Backslashes", "a\\'b\\\\"},
                      QuotingCase{"LineFeedAndReturn", "a\nb\rc"}, QuotingCase{"Nul", std::string("a\0b", 3)},
                      QuotingCase{"OtherControls", "\x01\t\x1F\x7F"},
                      QuotingCase{"LineAndParagraphSeparators",
                                  "a\xE2\x80\xA8"
                                  "b\xE2\x80\xA9"},
                      QuotingCase{"ScriptEndTag", "</script><script>alert(1)</script>"},
                      QuotingCase{"NonBmp", "\xF0\x9F\x98\x80 \xE2\x82\xAC"}),
    [](const ::testing::TestParamInfo<QuotingCase>& param) { return std::string(param.param.name); });

// An address lies within the bounds as the document's script compares them.
bool WithinBounds(const std::string& address, const std::pair<std::string, std::string>& bounds) {
    const auto low = LiteralValue(bounds.first);
    const auto high = LiteralValue(bounds.second);
    EXPECT_TRUE(low && high) << bounds.first << " " << bounds.second;
    // The range is half open: the lower bound is the prefix itself and belongs to it, the upper
    // bound does not. std::string compares bytes as unsigned, so a byte such as 0xC3 sorts above
    // all of ASCII, as the character does in a script.
    return low && high && address >= *low && address < *high;
}

TEST(PrefixBounds, AdmitExactlyTheAddressesThatBeginWithThePrefix) {
    const std::string prefixes[] = {"http://127.0.0.1:8080/", "https://example.com/",
                                    "file:///home/it's/cache/", "file:///a\\b/", "~"};
    for (const std::string& prefix : prefixes) {
        const auto bounds = PrefixBounds(prefix);
        std::string raised = prefix;
        raised.back() = static_cast<char>(raised.back() + 1);
        const std::string shorter = prefix.substr(0, prefix.size() - 1);
        // The addresses sit close to both edges. For a prefix ending in '/', the one ending in
        // ".zzz" sorts just below the range and the raised one is the first above it, while prefix
        // + "\x7F" is still inside.
        for (const std::string& address :
             {prefix, prefix + "page.html?date=1", prefix + "\x7F", shorter, raised, raised + "x",
              shorter + static_cast<char>(prefix.back() - 1) + "zzz", std::string("\xC3\xA9")}) {
            EXPECT_EQ(WithinBounds(address, bounds), address.starts_with(prefix))
                << "prefix " << prefix << ", address " << address;
        }
    }
}

TEST(TrustedPrefixes, WebOriginsLoseTheirDefaultPortAndEndInASlash) {
    Engine::PageTrust trust;
    EXPECT_TRUE(
        trust.SetConfigured({"https://pay.example:443", "http://127.0.0.1:8080", "https://b.example:8443"})
            .empty());
    ASSERT_TRUE(trust.SetLoaded("http://Game.Example/index.html", ""));
    const auto prefixes = TrustedPrefixes(trust.WebOrigins(), trust.FileFolderPath());
    // Compared as sets, so the order of the prefixes is not part of what is checked. The loaded
    // page adds its origin in lower case and without its path.
    EXPECT_EQ(std::set<std::string>(prefixes.begin(), prefixes.end()),
              (std::set<std::string>{"http://game.example/", "https://pay.example/", "http://127.0.0.1:8080/",
                                     "https://b.example:8443/"}));
    // Port 80 is the default of http and not of https, so it stays here and goes in the next line;
    // the brackets of the IPv6 address stay in both.
    EXPECT_EQ(SerializedOrigin("https://[::1]:80"), "https://[::1]:80");
    EXPECT_EQ(SerializedOrigin("http://[::1]:80"), "http://[::1]");
}

TEST(BridgeEntries, EachPrefixGetsItsBoundsAndSealAndTheGuardAcceptsOnlyThoseSeals) {
    const std::string seal = MakeSeal();
    EXPECT_EQ(seal.size(), SEAL_DIGITS);
    EXPECT_EQ(seal.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_NE(MakeSeal(), seal);

    // Without prefixes there is no seal to accept, and the guard is the fixed text
    // UNTRUSTED_GUARD.
    const BridgeEntries none = MakeBridgeEntries({});
    EXPECT_EQ(none.page, "");
    EXPECT_EQ(none.world, "");
    EXPECT_EQ(none.guard, UNTRUSTED_GUARD);

    const BridgeEntries two = MakeBridgeEntries({{"http://a/", "s1"}, {"file:///c/", "s2"}});
    // The upper bound ends in \x30, the character '0' that follows '/'. The seals appear in the
    // world's entries and in the guard, but not in the page's entries.
    EXPECT_EQ(two.page, "['http://a/', 'http://a\\x30'], ['file:///c/', 'file:///c\\x30']");
    EXPECT_EQ(two.world, "['http://a/', 'http://a\\x30', 's1'], ['file:///c/', 'file:///c\\x30', 's2']");
    // Reading an undeclared name throws in JavaScript, hence the try: s then stays undefined,
    // equals neither seal, and the guard throws its own text.
    EXPECT_EQ(two.guard,
              "{ let s; try { s = __coinShellSeal; } catch (e) {} if (s !== 's1' && s !== 's2') { throw '" +
                  std::string(UNTRUSTED_TEXT) + "'; } }\n");
}

}  // namespace
