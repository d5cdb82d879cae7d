/*
 * Sends focus, pause and deep-link notices through a client whose page has not loaded, and checks
 * what the web view is handed, in which order and how often. The first test builds the scene by
 * hand, because it needs the client waiting without a network; the other two call Start. Either a
 * finished load or a message from the page releases what is held, and later notices go straight
 * out.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ClientScene.h"

using namespace CoinShell;

// Notices sent before the page can receive them (while the client waits for the network, or while
// the page is still loading) are held and delivered in order once the page has loaded or has spoken.
namespace {

using ClientTest::ClientScene;
using Platform::LogLevel;
using TestSupport::Delivery;

struct HeldNotices : ClientScene {
    void SetUp() override { withPurchasing = false; }
};

TEST_F(HeldNotices, NoticesBeforeTheFirstLoadArriveAfterItInOrder) {
    sim->device.SetLaunchURL("sorv://coin/launch?id=7");
    sim->device.SetReachability(Platform::NetworkReachability::NotReachable);
    auto& root = sim->runtime().CreateObject("Scene");
    webView = &root.AddComponent<WebViewClient>();
    webView->Url = "https://game.example/index.html";
    auto& object = sim->runtime().CreateObject("GameClient");
    client = &object.AddComponent<Sorvani::MiniGame::Coin::GameClient>();
    client->webViewClient = webView;
    client->Configure(ClientTest::SETTINGS);
    sim->Step();
    sim->Focus(true);
    sim->Pause(true);
    sim->Pause(false);
    sim->device.SetReachability(Platform::NetworkReachability::ReachableViaLocalAreaNetwork);
    sim->Step();
    ASSERT_NE(View(), nullptr);
    sim->Focus(false);
    EXPECT_TRUE(Sent().empty()) << "the page has not loaded yet";
    // The two are Focus(true), sent before there was a web view, and Focus(false), sent while its
    // page was loading; both waits hold notices alike.
    EXPECT_EQ(sim->log.Count("SendWebViewMessage: OnApplicationFocus held until the page has loaded"), 2u);
    EXPECT_EQ(sim->log.CountLevel(LogLevel::Exception), 0u);

    // Loading twice must not deliver the held notices twice. The focus change that follows goes
    // out at once, as the sixth entry.
    View()->FinishLoad();
    View()->FinishLoad();
    sim->Focus(true);
    EXPECT_EQ(Sent(), (std::vector<Delivery>{{"OnDeepLink", "sorv://coin/launch?id=7"},
                                             {"OnApplicationFocus", "True"},
                                             {"OnApplicationPause", "True"},
                                             {"OnApplicationPause", "False"},
                                             {"OnApplicationFocus", "False"},
                                             {"OnApplicationFocus", "True"}}));
}

TEST_F(HeldNotices, BeyondTheBoundTheOldestAreDroppedWithAWarning) {
    Start();
    const int bound = 32;
    // 35 notices go into 32 places, so 0, 1 and 2 fall out with a warning each, and place i ends
    // up with i + 3: the first holds 3, the last 34.
    for (int i = 0; i < bound + 3; ++i) {
        client->SendWebViewMessage("Notice", std::to_string(i));
    }
    EXPECT_EQ(sim->log.CountLevel(LogLevel::Warning), 3u);
    EXPECT_EQ(sim->log.Count(
                  "SendWebViewMessage: Notice dropped: more than 32 notices held before the page loaded"),
              3u);
    View()->FinishLoad();
    auto sent = Sent();
    ASSERT_EQ(sent.size(), static_cast<size_t>(bound));
    for (int i = 0; i < bound; ++i) {
        EXPECT_EQ(sent[static_cast<size_t>(i)], (Delivery{"Notice", std::to_string(i + 3)}));
    }
}

TEST_F(HeldNotices, APageThatSpeaksBeforeItsLoadEndsGetsTheHeldNoticesBeforeItsAnswer) {
    Start();
    sim->Focus(true);
    Page("GetSaveData", "");
    sim->Pause(true);
    EXPECT_EQ(Sent(), (std::vector<Delivery>{{"OnApplicationFocus", "True"},
                                             {"GetSaveData", "(null)"},
                                             {"OnApplicationPause", "True"}}));
}

}  // namespace
