/*
 * Checks the rule that decides whether an address on show belongs to the page that was loaded.
 * PageOrigin::Of turns a loaded address and the cache folder into an optional origin, and Admits
 * then judges shown addresses against it. The tests cover pairs of addresses, addresses that yield
 * no origin, and repeated questions to one origin.
 */
#include "platform/desktop/gtk/PageOrigin.h"

#include <gtest/gtest.h>

using Engine::Desktop::PageOrigin;

namespace {

struct Case {
    const char* loaded;
    const char* shown;
    bool admitted;
};

TEST(PageOriginTest, AdmitsOnlyTheLoadedPagesOrigin) {
    // Port 443 is the https default, so spelling it out changes nothing, while http without a port
    // means 80 and differs from 8080. For files the folder decides: /tmp/cachefake shares the text
    // /tmp/cache but is another folder.
    const Case cases[] = {
        {"https://game.example/index.html?date=1&boot=app", "https://game.example/other#x", true},
        {"https://game.example/", "https://GAME.example:443/", true},
        {"http://game.example:8080/", "http://game.example:8080/a", true},
        {"http://game.example:8080/", "http://game.example/a", false},
        {"https://game.example/", "http://game.example/", false},
        {"https://game.example/", "https://game.example.evil.test/", false},
        {"https://game.example/", "https://game.example@evil.test/", false},
        {"https://game.example/", "file:///tmp/cache/index.html", false},
        {"file:///tmp/cache/index.html?date=12/23/2026%2009:00:00&boot=app", "file:///tmp/cache/index.html?x",
         true},
        {"file:///tmp/cache/index.html", "file:///tmp/cache/sub/page.html", true},
        {"file:///tmp/cache/index.html", "file:///tmp/cachefake/index.html", false},
        {"file:///tmp/cache/index.html", "file:///tmp/cache/../elsewhere/index.html", false},
        {"file:///tmp/cache/index.html", "file:///tmp/other/index.html", false},
        {"file:///tmp/cache/index.html", "https://game.example/", false},
    };
    for (const auto& c : cases) {
        auto origin = PageOrigin::Of(c.loaded, "/tmp/cache");
        // Stops the test here, because the next line dereferences the optional.
        ASSERT_TRUE(origin.has_value()) << c.loaded;
        EXPECT_EQ(origin->Admits(c.shown), c.admitted) << c.loaded << " showing " << c.shown;
    }
}

TEST(PageOriginTest, AddressesWithoutAnOriginTrustNothing) {
    for (const char* url : {"file:///home/user/page.html", "file:///tmp/cache/../x.html", "about:blank",
                            "data:text/html,hi", "sorv://open", "not an address"}) {
        EXPECT_FALSE(PageOrigin::Of(url, "/tmp/cache").has_value()) << url;
    }
}

TEST(PageOriginTest, AKeptAnswerFollowsTheAddressShown) {
    const auto origin = PageOrigin::Of("https://game.example/", "/tmp/cache");
    ASSERT_TRUE(origin.has_value());
    // Asking twice in a row and then returning to the first address in round two exposes an answer
    // kept from a different address.
    for (int round = 0; round < 2; ++round) {
        EXPECT_TRUE(origin->Admits("https://game.example/a"));
        EXPECT_TRUE(origin->Admits("https://game.example/a"));
        EXPECT_FALSE(origin->Admits("https://evil.test/a"));
        EXPECT_FALSE(origin->Admits("https://evil.test/a"));
    }
}

}  // namespace
