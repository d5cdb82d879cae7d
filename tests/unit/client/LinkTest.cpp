#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ClientScene.h"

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
        {"open sorv://later", {"open sorv://later"}, true},
        {"", {""}, false},
    };
    Start();
    for (const auto& c : cases) {
        const size_t before = Opened().size();
        auto opened = [&] { return std::vector<std::string>(Opened().begin() + before, Opened().end()); };
        Page(GetParam(), c.value);
        EXPECT_EQ(opened(), c.opened) << c.value;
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

using StoreTransition = ClientScene;

TEST_F(StoreTransition, FocusOrPauseChangesWithinTheSecondCancelIt) {
    const std::vector<std::function<void(Engine::Sim::SimEngine&)>> changes = {
        [](auto& s) { s.Focus(false); },
        [](auto& s) { s.Focus(true); },
        [](auto& s) { s.Pause(true); },
        [](auto& s) { s.Pause(false); },
    };
    Start();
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
    Page("JumpUrl", "sorv://a");
    sim->Advance(0.5);
    Page("JumpUrl", "sorv://b");
    sim->Advance(0.6);
    EXPECT_EQ(Opened(), (std::vector<std::string>{"sorv://a", "sorv://b", STORE}));
    sim->Focus(false);
    sim->Advance(2);
    EXPECT_EQ(Opened(), (std::vector<std::string>{"sorv://a", "sorv://b", STORE}));
}

}  // namespace
