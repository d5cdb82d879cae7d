#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ClientScene.h"

using namespace CoinShell;

namespace {

using ClientTest::ClientScene;

const std::string WRAPPER = "sorv://webview/window/open?url=";
const std::string& STORE = ClientTest::SETTINGS.sorvaniStoreUrl;

struct Links : ClientScene, ::testing::WithParamInterface<std::string> {};

TEST_P(Links, AddressesAreOpenedAndOnlyHostAppLinksFallBackToTheStoreAfterOneSecond) {
    struct Case {
        std::string value;
        std::vector<std::string> opened;
        bool storeFallback;
    };
    const std::vector<Case> cases = {
        {"https://www.example.com/news?id=4&x=y z", {"https://www.example.com/news?id=4&x=y z"}, false},
        {WRAPPER + "https://web.example/page", {"https://web.example/page"}, false},
        {WRAPPER + "https://a.example/?next=" + WRAPPER + "https://b.example/",
         {"https://a.example/?next=https://b.example/"},
         false},
        {"sorv://web" + WRAPPER + "view/window/open?url=https://c.example/",
         {WRAPPER + "https://c.example/"},
         true},
        {"sorv://live/room?id=77", {"sorv://live/room?id=77"}, true},
        {WRAPPER + "sorv://live/room", {"sorv://live/room"}, true},
        {"SORV://live/room?id=78", {"SORV://live/room?id=78"}, false},
    };
    Start();
    for (const auto& c : cases) {
        const size_t before = Opened().size();
        auto opened = [&] {
            return std::vector<std::string>(Opened().begin() + static_cast<std::ptrdiff_t>(before),
                                            Opened().end());
        };
        Page(GetParam(), c.value);
        EXPECT_EQ(opened(), c.opened) << c.value;
        // 0.95 s is just short of the second and 1.05 s just past it. The 3 s after that show that
        // the store opens once, and carry the next case clear of the limit between links.
        sim->Advance(0.95);
        EXPECT_EQ(opened(), c.opened) << c.value;
        sim->Advance(0.1);
        auto expected = c.opened;
        if (c.storeFallback) {
            expected.push_back(STORE);
        }
        EXPECT_EQ(opened(), expected) << c.value;
        sim->Advance(3);
        EXPECT_EQ(opened(), expected) << c.value;
    }
    EXPECT_TRUE(Sent().empty());
}

INSTANTIATE_TEST_SUITE_P(BothKeys, Links, ::testing::Values("JumpUrl", "SorvaniConnect"));

using LinkLimits = ClientScene;

TEST_F(LinkLimits, AddressesOfOtherSchemesOrWithANulAreRefusedWithAWarning) {
    // The two NUL cases give their lengths, 24 and 17, because a string built from a bare literal
    // would end at the first NUL and lose what is being tested.
    const std::string cases[] = {
        "javascript:fetch('/x')",
        "file:///usr/bin/xterm",
        "data:text/html,<script>1</script>",
        "ftp://files.example/a",
        WRAPPER + "javascript:alert(1)",
        "",
        "open sorv://later",
        " https://lead.example/space",
        std::string("https://nul.example/\0.sh", 24),
        std::string("sorv://live/room\0", 17),
    };
    Start();
    for (const auto& value : cases) {
        sim->log.Clear();
        Page("JumpUrl", value);
        sim->Advance(1.1);
        EXPECT_TRUE(Opened().empty()) << value;
        EXPECT_EQ(sim->log.CountContaining("OpenLink refused: "), 1u) << value;
    }
    EXPECT_EQ(sim->log.CountContaining("OpenLink refused: the address holds a NUL character"), 1u);
    sim->log.Clear();
    // The refusal names the inner address, without the wrapper. No time passes before the next
    // link opens, so a refused one does not use up the second.
    Page("JumpUrl", WRAPPER + "javascript:alert(1)");
    EXPECT_TRUE(sim->log.Has(
        "OpenLink refused: javascript:alert(1) (links open only with the schemes http, https, sorv)"));
    // The scheme is read in any letter case.
    Page("SorvaniConnect", "HTTPS://upper.example/");
    EXPECT_EQ(Opened(), std::vector<std::string>{"HTTPS://upper.example/"});
}

TEST_F(LinkLimits, AtMostOneLinkOpensASecondAndTheRestAreDroppedWithAWarning) {
    Start();
    for (int i = 0; i < 300; ++i) {
        Page(i % 2 ? "JumpUrl" : "SorvaniConnect", "sorv://live/room?id=" + std::to_string(i));
    }
    EXPECT_EQ(Opened(), std::vector<std::string>{"sorv://live/room?id=0"});
    EXPECT_EQ(sim->log.CountContaining("OpenLink dropped: "), 299u);
    EXPECT_TRUE(
        sim->log.Has("OpenLink dropped: sorv://live/room?id=1 came within a second of the last link opened"));
    // A dropped host-app link starts no store transition of its own.
    sim->Advance(1.05);
    EXPECT_EQ(Opened(), (std::vector<std::string>{"sorv://live/room?id=0", STORE}));
    // The second is one of real time: links open while the game's time stands still.
    sim->SetTimeScale(0);
    // The store opened a moment earlier, yet this link passes, so the store's opening does not
    // count as a link. Then b comes 0.9 s after a and is dropped, and c opens at 1.05 s: the
    // dropped b has not restarted the second.
    Page("JumpUrl", "https://a.example/");
    EXPECT_EQ(Opened().back(), "https://a.example/");
    sim->Advance(0.9);
    Page("JumpUrl", "https://b.example/");
    sim->Advance(0.15);
    Page("JumpUrl", "https://c.example/");
    EXPECT_EQ(Opened(), (std::vector<std::string>{"sorv://live/room?id=0", STORE, "https://a.example/",
                                                  "https://c.example/"}));
}

TEST_F(LinkLimits, TheConfiguredSchemesAreTheOnesOpened) {
    auto settings = ClientTest::SETTINGS;
    settings.linkSchemes = {"https", "mailto"};
    Start();
    client->Configure(settings);
    Page("JumpUrl", "http://plain.example/");
    sim->Advance(1.1);
    Page("JumpUrl", "mailto:help@game.example");
    EXPECT_EQ(Opened(), std::vector<std::string>{"mailto:help@game.example"});
    EXPECT_TRUE(sim->log.Has(
        "OpenLink refused: http://plain.example/ (links open only with the schemes https, mailto)"));
}

using StoreTransition = ClientScene;

TEST_F(StoreTransition, FocusOrPauseChangesWithinTheSecondCancelIt) {
    const std::vector<std::function<void(Backends::Sim::SimEngine&)>> changes = {
        [](auto& s) { s.Focus(false); },
        [](auto& s) { s.Focus(true); },
        [](auto& s) { s.Pause(true); },
        [](auto& s) { s.Pause(false); },
    };
    Start();
    // All four calls cancel, whichever state they report: 2.5 s after each link nothing but the
    // link itself has opened, so the count grows by one a round.
    for (size_t i = 0; i < changes.size(); ++i) {
        Page("JumpUrl", "sorv://live/room");
        sim->Advance(0.5);
        changes[i](*sim);
        sim->Advance(2);
        EXPECT_EQ(Opened().size(), i + 1) << i;
        EXPECT_EQ(Opened().back(), "sorv://live/room") << i;
    }
}

TEST_F(StoreTransition, TheSecondDoesNotElapseWhileTimeStandsStill) {
    Start();
    sim->SetTimeScale(0);
    Page("JumpUrl", "sorv://live/room");
    sim->Advance(5);
    EXPECT_EQ(Opened(), std::vector<std::string>{"sorv://live/room"});
    sim->SetTimeScale(1);
    sim->Advance(1.05);
    EXPECT_EQ(Opened(), (std::vector<std::string>{"sorv://live/room", STORE}));
}

TEST_F(StoreTransition, OnlyTheLatestTransitionCanBeCancelled) {
    Start();
    // At half speed the first second of game time outlasts the second of real time between links.
    sim->SetTimeScale(0.5f);
    Page("JumpUrl", "sorv://a");
    // 1.2 s of real time is 0.6 s of game time, so b may open while a's transition still waits.
    // After 0.9 s more, a's stands at 1.05 s and opens the store, while b's stands at 0.45 s. The
    // focus change then cancels b's, so no second store address follows.
    sim->Advance(1.2);
    Page("JumpUrl", "sorv://b");
    sim->Advance(0.9);
    EXPECT_EQ(Opened(), (std::vector<std::string>{"sorv://a", "sorv://b", STORE}));
    sim->Focus(false);
    sim->Advance(2);
    EXPECT_EQ(Opened(), (std::vector<std::string>{"sorv://a", "sorv://b", STORE}));
}

}  // namespace
