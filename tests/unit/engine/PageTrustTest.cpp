/*
 * Checks which page addresses a PageTrust admits. SetLoaded gives it the address a view was sent
 * to and the cache folder, SetConfigured gives it further origins, and both feed the answers of
 * Admits, Patterns and FileFolderPath. A web address is judged by scheme, host and port, a file
 * address by the folder it lies in. The static helpers ParseOrigin, OriginName and FileAddress are
 * checked for the exact text they produce, because that text is the form in which addresses are
 * compared and named.
 */
#include "engine/PageTrust.h"

#include <gtest/gtest.h>

using namespace CoinShell;
using Engine::PageTrust;

namespace {

// One row: loaded sets the trust, then shown is put to Admits, which must answer admitted.
struct Case {
    const char* loaded;
    const char* shown;
    bool admitted;
};

TEST(PageTrustTest, AdmitsOnlyTheLoadedPagesOrigin) {
    const Case cases[] = {
        {"https://game.example/index.html?date=1&boot=app", "https://game.example/other#x", true},
        {"https://game.example/", "https://GAME.example:443/", true},
        {"HTTPS://game.example/", "https://game.example/", true},
        {"http://game.example:8080/", "http://game.example:8080/a", true},
        {"http://game.example:8080/", "http://game.example/a", false},
        {"https://game.example/", "http://game.example/", false},
        {"https://game.example/", "https://game.example.evil.test/", false},
        {"https://game.example/", "https://game.example@evil.test/", false},
        {"https://game.example/", "https://evil.test\\@game.example/", false},
        {"https://game.example/", "https://evil.test#@game.example/", false},
        {"https://game.example/", "https://user:pw@game.example/", true},
        {"https://game.example/", "https://game.example:99999/", false},
        {"http://[::1]:8000/", "http://[::1]:8000/x", true},
        {"http://[::1]:8000/", "http://[::2]:8000/x", false},
        {"https://game.example/", "file:///tmp/cache/index.html", false},
        {"https://game.example/", "about:blank", false},
        {"https://game.example/", "", false},
        {"file:///tmp/cache/index.html?date=12/23/2026%2009:00:00&boot=app", "file:///tmp/cache/index.html?x",
         true},
        {"file:///tmp/cache/index.html", "file:///tmp/cache/sub/page.html", true},
        {"file:///tmp/cache/index.html", "file://localhost/tmp/cache/page.html", true},
        {"file:///tmp/cache/index.html", "file:///tmp/cachefake/index.html", false},
        {"file:///tmp/cache/index.html", "file:///tmp/cache/../elsewhere/index.html", false},
        {"file:///tmp/cache/index.html", "file:///tmp/cache/%2e%2e/elsewhere/index.html", false},
        {"file:///tmp/cache/index.html", "file:///tmp/cache/./index.html", false},
        {"file:///tmp/cache/index.html", "file://host/tmp/cache/index.html", false},
        {"file:///tmp/cache/index.html", "file:///tmp/other/index.html", false},
        {"file:///tmp/cache/index.html", "https://game.example/", false},
    };
    for (const auto& c : cases) {
        // A new object for each row keeps one row's trust from answering for the next.
        PageTrust trust;
        ASSERT_TRUE(trust.SetLoaded(c.loaded, "/tmp/cache")) << c.loaded;
        EXPECT_EQ(trust.Admits(c.shown), c.admitted) << c.loaded << " showing " << c.shown;
    }
}

TEST(PageTrustTest, AddressesWithoutAnOriginTrustNothing) {
    for (const char* url : {"file:///home/user/page.html", "file:///tmp/cache/../x.html", "about:blank",
                            "data:text/html,hi", "sorv://open", "not an address", "https://", "http:/x"}) {
        PageTrust trust;
        EXPECT_FALSE(trust.SetLoaded(url, "/tmp/cache")) << url;
        EXPECT_FALSE(trust.Admits(url)) << url;
        EXPECT_TRUE(trust.Patterns().empty()) << url;
    }
}

TEST(PageTrustTest, ConfiguredOriginsAreTrustedBesideTheLoadedOneAndNothingElse) {
    PageTrust trust;
    // SetConfigured returns the entries it did not take, in the order given. An entry needs http
    // or https and a host, and may add a port and a bare closing slash; a path or user information
    // gets it returned. One bad entry does not spoil the good ones beside it.
    EXPECT_EQ(trust.SetConfigured({"https://www.game.example", "http://127.0.0.1:8000/", "game.example",
                                   "https://a.example/path", "ftp://a.example", "https://u@a.example"}),
              (std::vector<std::string>{"game.example", "https://a.example/path", "ftp://a.example",
                                        "https://u@a.example"}));
    ASSERT_TRUE(trust.SetLoaded("http://game.example/index.html", ""));
    EXPECT_TRUE(trust.Admits("http://game.example/a"));
    EXPECT_TRUE(trust.Admits("https://www.game.example/a"));
    EXPECT_TRUE(trust.Admits("http://127.0.0.1:8000/driver.html"));
    EXPECT_FALSE(trust.Admits("http://127.0.0.1:8001/driver.html"));
    // The page was loaded over http, so the same host over https is a different origin.
    EXPECT_FALSE(trust.Admits("https://game.example/"));
    EXPECT_FALSE(trust.Admits("https://a.example/path"));
    EXPECT_EQ(trust.Patterns(), (std::vector<std::string>{"http://game.example/*", "http://127.0.0.1/*",
                                                          "https://www.game.example/*"}));
    EXPECT_EQ(trust.FileFolderPath(), std::nullopt);
}

TEST(PageTrustTest, OriginsAreParsedAndNamedInOneForm) {
    // The result is in small letters and spells out the port, so two origins can be compared as
    // plain strings.
    EXPECT_EQ(PageTrust::ParseOrigin("HTTPS://Game.Example"), "https://game.example:443");
    EXPECT_EQ(PageTrust::ParseOrigin("http://game.example:80/"), "http://game.example:80");
    // A colon with no digits after it means the default port, whereas "8x" below makes the whole
    // origin unreadable.
    EXPECT_EQ(PageTrust::ParseOrigin("http://game.example:"), "http://game.example:80");
    EXPECT_EQ(PageTrust::ParseOrigin("https://game.example?x"), std::nullopt);
    EXPECT_EQ(PageTrust::ParseOrigin("https://game.example:8x"), std::nullopt);
    EXPECT_EQ(PageTrust::ParseOrigin("https://gam e.example"), std::nullopt);
    EXPECT_EQ(PageTrust::ParseOrigin(""), std::nullopt);
    // Unlike ParseOrigin, OriginName takes a whole address: a web address is cut to its origin, a
    // file address to its folder, and about:blank only loses its fragment.
    EXPECT_EQ(PageTrust::OriginName("https://evil.test/x?y"), "https://evil.test:443");
    EXPECT_EQ(PageTrust::OriginName("file:///home/u/foreign.html?x"), "file:///home/u/");
    EXPECT_EQ(PageTrust::OriginName("about:blank#x"), "about:blank");
}

TEST(PageTrustTest, ACachedPageTrustsItsFolderAsTheViewWritesIt) {
    PageTrust trust;
    // The address is escaped but the folder is a plain path; SetLoaded has to match the two.
    ASSERT_TRUE(trust.SetLoaded("file:///tmp/my%20cache/index.html?date=1", "/tmp/my cache"));
    EXPECT_TRUE(trust.Admits("file:///tmp/my%20cache/index.html"));
    EXPECT_FALSE(trust.Admits("file:///tmp/my%20cachefake/index.html"));
    EXPECT_EQ(trust.FileFolderPath(), "/tmp/my%20cache/");
    EXPECT_EQ(trust.Patterns(), std::vector<std::string>{"file:///tmp/my%20cache/*"});
}

// The cache folder may have any name a file system allows: the address escapes it so that the view
// opens that very folder, and the trusted prefix is the address's own form of it.
TEST(PageTrustTest, ACacheFolderOfAnyNameIsLoadedAndTrustedInOneForm) {
    // Folder is the plain path, escaped its form in an address with the closing slash. A percent
    // sign must itself be escaped: "%41" becomes "%2541", as it would otherwise be read back as
    // "A". Bytes that are not valid UTF-8 are escaped one by one.
    const struct {
        std::string folder;
        std::string escaped;
    } cases[] = {
        {"/tmp/a b", "/tmp/a%20b/"},       {"/tmp/caf\xc3\xa9", "/tmp/caf%C3%A9/"},
        {"/tmp/%41", "/tmp/%2541/"},       {"/tmp/a^b", "/tmp/a%5Eb/"},
        {"/tmp/a#b", "/tmp/a%23b/"},       {"/tmp/a?b", "/tmp/a%3Fb/"},
        {"/tmp/\xff\xfe", "/tmp/%FF%FE/"}, {"/tmp/keep!$&'()*+,-.:=@_~", "/tmp/keep!$&'()*+,-.:=@_~/"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder);
        const std::string address = PageTrust::FileAddress(c.folder + "/index.html");
        EXPECT_EQ(address, "file://" + c.escaped + "index.html");
        PageTrust trust;
        ASSERT_TRUE(trust.SetLoaded(address + "?date=1/4/2027%202:00:00", c.folder));
        EXPECT_EQ(trust.FileFolderPath(), c.escaped);
        EXPECT_EQ(trust.Patterns(), std::vector<std::string>{"file://" + c.escaped + "*"});
        EXPECT_TRUE(trust.Admits(address));
        // Adding "x" names a sibling folder that has this folder's name as its beginning.
        EXPECT_FALSE(trust.Admits(PageTrust::FileAddress(c.folder + "x/index.html")));
    }
}

// The messages of one document are judged many times over: a judgement may be kept only while what is
// trusted stays the same.
TEST(PageTrustTest, AnAddressAdmittedBeforeIsJudgedAgainOnceTheTrustChanges) {
    const std::string page = "https://game.example/index.html?date=1";
    PageTrust trust;
    ASSERT_TRUE(trust.SetLoaded(page, ""));
    EXPECT_TRUE(trust.Admits(page));
    EXPECT_TRUE(trust.Admits(page));
    // A new load replaces the earlier origin instead of adding to it.
    ASSERT_TRUE(trust.SetLoaded("https://other.example/", ""));
    EXPECT_FALSE(trust.Admits(page));

    trust.SetConfigured({"https://game.example"});
    EXPECT_TRUE(trust.Admits(page));
    trust.SetConfigured({});
    EXPECT_FALSE(trust.Admits(page));

    ASSERT_TRUE(trust.SetLoaded(page, ""));
    EXPECT_TRUE(trust.Admits(page));
    // A refused load also withdraws the previous page's trust, so a caller cannot count on the old
    // state after false.
    EXPECT_FALSE(trust.SetLoaded("about:blank", ""));
    EXPECT_FALSE(trust.Admits(page));

    ASSERT_TRUE(trust.SetLoaded("file:///tmp/cache/index.html", "/tmp/cache"));
    EXPECT_TRUE(trust.Admits("file:///tmp/cache/index.html"));
    ASSERT_TRUE(trust.SetLoaded("file:///tmp/other/index.html", "/tmp/other"));
    EXPECT_FALSE(trust.Admits("file:///tmp/cache/index.html"));

    // A round trip judges the document's own address and the one the view shows, in turn: neither
    // judgement outlives a change of the trust.
    const std::string shown = "https://game.example/";
    ASSERT_TRUE(trust.SetLoaded(page, ""));
    for (int trip = 0; trip < 3; ++trip) {
        EXPECT_TRUE(trust.Admits(shown));
        EXPECT_TRUE(trust.Admits(page));
    }
    EXPECT_FALSE(trust.Admits("https://game.example.evil/"));
    ASSERT_TRUE(trust.SetLoaded("https://other.example/", ""));
    EXPECT_FALSE(trust.Admits(page));
    EXPECT_FALSE(trust.Admits(shown));
    EXPECT_TRUE(trust.Admits("https://other.example/a"));
    // Clearing the configured list must not bring back an answer from the page loaded earlier.
    trust.SetConfigured({});
    EXPECT_FALSE(trust.Admits("https://game.example/a"));
}

}  // namespace
