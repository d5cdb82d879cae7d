/*
 * Checks two text helpers with tables of cases: reading the scheme of an address, and replacing
 * each occurrence of a pattern.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "engine/Format.h"
#include "engine/UriScheme.h"

using namespace CoinShell;

namespace {

TEST(UriScheme, TheSchemeIsReadInSmallLettersOrNotAtAll) {
    const struct {
        const char* address = nullptr;
        std::optional<std::string> scheme;
    } cases[] = {
        {"https://example.com/", "https"},
        {"HTTPS://example.com/", "https"},
        {"Sorv://webview", "sorv"},
        {"a+b-c.d1:rest", "a+b-c.d1"},
        {"mailto:someone", "mailto"},
        {"", std::nullopt},
        {"no scheme here", std::nullopt},
        {":empty", std::nullopt},
        {"1http://digit.first", std::nullopt},
        {"ht tp://space", std::nullopt},
        {"/path:with/colon", std::nullopt},
        {"h\xC3\xA9:non-ascii", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        EXPECT_EQ(Engine::SchemeOf(c.address), c.scheme);
        const std::string text = c.address;
        // IsSchemeName gets the text before the first colon, or the whole text if there is none.
        // Such a name must be valid exactly when SchemeOf found a scheme.
        EXPECT_EQ(Engine::IsSchemeName(text.substr(0, text.find(':'))),
                  c.scheme.has_value() && text.find(':') != std::string::npos);
    }
}

TEST(ReplaceAll, EveryOccurrenceIsReplacedOnceFromTheLeft) {
    const struct {
        const char* text;
        const char* from;
        const char* to;
        const char* expected;
    } cases[] = {
        {"a b  c", " ", "%20", "a%20b%20%20c"},
        {"page.html", ".html", ".js", "page.js"},
        {"aaa", "a", "aa", "aaaaaa"},
        {"aaaa", "aa", "a", "aa"},
        {"none", "x", "y", "none"},
        {"", "x", "y", ""},
        // An empty pattern occurs nowhere: the text stays as it is.
        {"text", "", "y", "text"},
    };
    // Replaced text is not searched again: "aaa" with "a" to "aa" gives six letters and ends, and
    // "aaaa" with "aa" to "a" gives "aa", not "a".
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " / " + c.from);
        EXPECT_EQ(Engine::ReplaceAll(c.text, c.from, c.to), c.expected);
    }
}

}  // namespace
