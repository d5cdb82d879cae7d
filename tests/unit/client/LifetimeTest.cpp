#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ClientScene.h"

using namespace CoinShell;

// What happens to page messages, page loads and the start when the client or the web view host goes
// before the web view does. Run under the asan preset, a callback into a destroyed component is a
// heap-use-after-free; elsewhere it shows as work done for a component that no longer exists.
namespace {

using ClientTest::ClientScene;
using Sorvani::MiniGame::Coin::EnvelopeCodec;

struct Lifetime : ClientScene {
    void DestroyAndStep(Engine::SceneObject& object) {
        sim->runtime().Destroy(object);
        sim->Step();
    }
};

TEST_F(Lifetime, APageMessageAfterTheClientIsDestroyedReachesNoClient) {
    withPurchasing = false;
    Start();
    auto* view = View();
    DestroyAndStep(client->GetSceneObject());
    sim->log.Clear();
    view->DeliverMessage(EnvelopeCodec::Encode("GetSaveData", ""));
    sim->Step();
    EXPECT_EQ(sim->log.CountContaining("OnWebContentMessage"), 0u);
    EXPECT_TRUE(SentWithKey("GetSaveData").empty());
    EXPECT_EQ(webView->onMessage.ListenerCount(), 0u) << "the client's subscription is released";
}

TEST_F(Lifetime, PageEventsAfterTheHostIsDestroyedAreDropped) {
    withPurchasing = false;
    Start();
    auto* view = View();
    DestroyAndStep(webView->GetSceneObject());
    ASSERT_EQ(View(), view) << "the web view lives on its own object";
    sim->log.Clear();
    view->DeliverMessage(EnvelopeCodec::Encode("GetSaveData", ""));
    view->FinishLoad();
    sim->Step();
    EXPECT_EQ(sim->log.CountContaining("CallFromJS"), 0u);
    EXPECT_EQ(sim->log.CountContaining("CallOnLoaded"), 0u);
    EXPECT_EQ(sim->log.CountContaining("OnWebContentMessage"), 0u);
}

TEST_F(Lifetime, AHostDestroyedDuringTheNetworkWaitEndsTheStartWithAnError) {
    withPurchasing = false;
    sim->device.SetReachability(Platform::NetworkReachability::NotReachable);
    auto& root = sim->runtime().CreateObject("Scene");
    webView = &root.AddComponent<WebViewClient>();
    webView->Url = "https://game.example/index.html";
    auto& object = sim->runtime().CreateObject("GameClient");
    client = &object.AddComponent<Sorvani::MiniGame::Coin::GameClient>();
    client->webViewClient = webView;
    client->Configure(ClientTest::SETTINGS);
    sim->StepFrames(3);
    DestroyAndStep(root);
    sim->device.SetReachability(Platform::NetworkReachability::ReachableViaLocalAreaNetwork);
    sim->StepFrames(3);
    EXPECT_EQ(sim->webViews.Count(), 0u);
    EXPECT_EQ(sim->log.Count("GameClient.webViewClient was destroyed before the web view started"), 1u);
    EXPECT_EQ(sim->runtime().LiveRoutineCount(), 0u);
}

}  // namespace
