/*
 * Runs the game client on the sim engine and checks what the player and the page get: the network
 * label, the web view and the scripts evaluated in it. Build makes the objects but runs no frame;
 * the web view appears in the first frame in which the network can be reached. Messages sent
 * before the page has loaded are held, and FinishLoad, which plays the end of a load, releases
 * them. The usual order is therefore Build, Step, FinishLoad, then a look at Sent.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "backends/sim/SimEngine.h"
#include "client/GameClient.h"
#include "engine/Log.h"
#include "engine/StoredSettings.h"
#include "support/PageDeliveries.h"
#include "support/RecordingOverlay.h"

using namespace CoinShell;

namespace {

using Platform::LogLevel;
using Platform::NetworkReachability;
using Sorvani::MiniGame::Coin::GameClient;
using TestSupport::Deliveries;
using TestSupport::Delivery;

// Logged when a send finds the web view gone. Its absence is how a test tells that a message was
// held and not dropped.
const std::string SEND_FAILURE = "SendWebViewMessage: the web view does not exist";

// The scene: the web view host, the network label, the overlay and the client, whose fields are set
// before its object wakes, as the scene loader does.
struct Scene : ::testing::Test {
    Backends::Sim::SimEngine sim;
    // Null until Build has run. The objects belong to the sim's runtime, so nothing here deletes
    // them.
    WebViewClient* webView = nullptr;
    Engine::Text* label = nullptr;
    GameClient* client = nullptr;
    TestSupport::RecordingOverlay* overlay = nullptr;

    // Runs no frame, so a test can still change the page address, subscribe or look at the state
    // before the first step.
    void Build() {
        auto& root = sim.runtime().CreateObject("Scene");
        webView = &root.AddComponent<WebViewClient>();
        webView->Url = "https://game.example/index.html";
        label = &sim.runtime().CreateObject("NetworkError").AddComponent<Engine::Text>();
        overlay = &TestSupport::AddOverlay(sim.runtime());
        auto& object = sim.runtime().CreateObject("GameClient");
        object.SetActive(false);
        client = &object.AddComponent<GameClient>();
        client->webViewClient = webView;
        client->textNetworkError = label;
        object.SetActive(true);
    }

    bool LabelShown() const { return label->GetSceneObject().IsActiveSelf(); }
    Backends::Sim::SimWebView* View() const { return sim.webViews.Last(); }
    std::vector<Delivery> Sent() const { return Deliveries(View()); }
};

TEST_F(Scene, CreationHidesTheLabel) {
    Build();
    EXPECT_FALSE(LabelShown());
    EXPECT_EQ(View(), nullptr);
}

TEST_F(Scene, OfflineStartShowsTheLabelUntilTheNetworkComesAndThenStartsInThatFrame) {
    sim.device.SetReachability(NetworkReachability::NotReachable);
    Build();
    // Several frames, to show that the client keeps waiting without creating a web view.
    for (int frame = 1; frame <= 3; ++frame) {
        sim.Step();
        EXPECT_TRUE(LabelShown()) << frame;
        EXPECT_EQ(View(), nullptr) << frame;
    }
    EXPECT_EQ(sim.device.SleepTimeout(), Platform::SLEEP_TIMEOUT_NEVER_SLEEP);

    // Sent while no web view exists: the message is neither logged as a failure nor shown on the
    // overlay, and it turns up below once the page has loaded.
    sim.Focus(false);
    EXPECT_EQ(sim.log.Count(SEND_FAILURE), 0u) << "held for the page";
    EXPECT_TRUE(overlay->errors.empty());

    sim.device.SetReachability(NetworkReachability::ReachableViaCarrierDataNetwork);
    sim.Step();
    EXPECT_FALSE(LabelShown());
    ASSERT_NE(View(), nullptr);
    EXPECT_EQ(View()->Loads().size(), 1u);
    // The web view exists but its page has not finished loading, so the held message still waits.
    EXPECT_TRUE(View()->Scripts().empty());
    View()->FinishLoad();
    EXPECT_EQ(Sent(), (std::vector<Delivery>{{"OnApplicationFocus", "False"}}));

    // Once the web view exists, losing the network neither brings the label back nor creates a
    // second view.
    sim.device.SetReachability(NetworkReachability::NotReachable);
    sim.StepFrames(3);
    EXPECT_FALSE(LabelShown());
    EXPECT_EQ(sim.webViews.Count(), 1u);
}

TEST_F(Scene, TheLabelIsShownWhilePackagedFilesCannotBeFetchedAndHiddenOnceTheyArrive) {
    const std::string folder = "jar:file:///data/app.apk!/assets";
    // The process id in the name keeps test processes running side by side out of each other's
    // cache.
    const auto cache = std::filesystem::temp_directory_path() / ("coin-client-" + std::to_string(::getpid()));
    std::filesystem::create_directories(cache);
    sim.device.SetAssetFolder(folder);
    sim.device.SetCacheFolder(cache.string());
    // The fetch of index.jpg fails although the device was never set offline, so here the label
    // depends on the files and not on reachability.
    sim.http.Script(folder + "/index.jpg", Backends::Sim::SimHttp::Response{0, {}, "Connection refused", 0});
    Build();
    // Replaces the address set in Build, which works because no frame has run and nothing has been
    // loaded yet.
    webView->Url = "index.html";
    sim.StepFrames(3);
    EXPECT_TRUE(LabelShown());
    for (const char* name : {"index.jpg", "index.js", "index.html"}) {
        sim.http.Script(folder + "/" + name, name);
    }
    // Gives the client time to try the fetch again, now that all three files are answered.
    sim.Advance(2);
    EXPECT_FALSE(LabelShown());
    EXPECT_EQ(View()->Loads().size(), 1u);
    std::filesystem::remove_all(cache);
}

TEST_F(Scene, TheStartUpReadsTheStoredAttributionFlag) {
    // Text that cannot be parsed makes the read visible, since it leaves a failure line. The line
    // is missing after Build and there after one step, so the flag is read in the first frame and
    // not at creation.
    Engine::StoredSettings::SetString("AdjustSaveData", "{not json");
    Build();
    EXPECT_EQ(sim.log.Count("SaveData.Get failed. Key: AdjustSaveData"), 0u);
    sim.Step();
    EXPECT_EQ(sim.log.Count("SaveData.Get failed. Key: AdjustSaveData"), 1u);
}

TEST_F(Scene, OnlineStartCreatesTheWebViewInTheFirstFrame) {
    Build();
    sim.Step();
    EXPECT_FALSE(LabelShown());
    ASSERT_NE(View(), nullptr);
    EXPECT_EQ(webView->webViewObject(), View()->Owner());
    // Only the delayed attribution read and the page load's timeout still wait.
    EXPECT_EQ(sim.runtime().LiveRoutineCount(), 2u);
}

TEST_F(Scene, FocusAndPauseAreToldToThePage) {
    Build();
    sim.Step();
    View()->FinishLoad();
    sim.Focus(false);
    sim.Focus(true);
    sim.Pause(true);
    sim.Pause(false);
    EXPECT_EQ(Sent(), (std::vector<Delivery>{{"OnApplicationFocus", "False"},
                                             {"OnApplicationFocus", "True"},
                                             {"OnApplicationPause", "True"},
                                             {"OnApplicationPause", "False"}}));
    // Pausing must not leave the page hidden after the application has resumed.
    EXPECT_TRUE(View()->Visible());
}

TEST_F(Scene, SendWritesTheDeliveryScriptAndLogsIt) {
    Build();
    sim.Step();
    View()->FinishLoad();
    // The value travels as its bytes: "ab" becomes [97,98] in the script below.
    client->SendWebViewMessage("OnDeepLink", "ab");
    const std::string script =
        R"(myGameInstance.SendMessage('NativeMessageMediator', 'OnWebViewMessage', '{"key":"OnDeepLink","value":[97,98]}');)";
    ASSERT_EQ(View()->Scripts().size(), 2u) << "the user-agent probe, then the message";
    EXPECT_EQ(View()->Scripts()[1], script);
    EXPECT_EQ(sim.log.Count("EvaluateJS " + script), 1u);
}

TEST_F(Scene, AnyTextReachesThePageUnchanged) {
    Build();
    sim.Step();
    View()->FinishLoad();
    // Quotes, backslashes, line breaks and script code could end or alter the string literal in
    // the delivery script if they were written into it as they are. As byte numbers they cannot,
    // and multi-byte characters come back whole.
    const std::vector<std::string> values = {
        "", "it's \"quoted\"", R"(C:\path\n)", "two\nlines\r\n", "日本語のテキスト 😀", "'); alert(1); ('",
    };
    for (const auto& value : values) {
        client->SendWebViewMessage("Text", value);
    }
    auto sent = Sent();
    // Asserted first, because the loop below indexes sent by the positions in values.
    ASSERT_EQ(sent.size(), values.size());
    for (size_t i = 0; i < values.size(); ++i) {
        EXPECT_EQ(sent[i], (Delivery{"Text", values[i]}));
    }
}

TEST_F(Scene, ASendAfterTheWebViewIsGoneIsLoggedOnceAndDropped) {
    Build();
    sim.Step();
    View()->FinishLoad();
    sim.runtime().Destroy(View()->Owner()->GetSceneObject());
    // Lets the destruction take effect, so that the send below finds no web view.
    sim.Step();
    // The load has left an exception line of its own, which would spoil the counts below.
    sim.log.Clear();
    overlay->errors.clear();
    // Before the first web view a message is held; after its loss it is dropped, with one
    // exception line and one error on the overlay.
    client->SendWebViewMessage("OnDeepLink", "x");
    EXPECT_EQ(sim.log.CountLevel(LogLevel::Exception), 1u);
    EXPECT_EQ(sim.log.Count(SEND_FAILURE), 1u);
    EXPECT_EQ(sim.log.CountContaining("EvaluateJS"), 0u);
    EXPECT_EQ(overlay->errors.size(), 1u);
}

TEST_F(Scene, ObserversHearWhatWasHandedToThePageAndNothingHeld) {
    sim.device.SetReachability(NetworkReachability::NotReachable);
    Build();
    std::vector<Delivery> heard;
    // Subscribed before the first frame, so that an early announcement of the held message would
    // be heard.
    client->onMessageSent.Subscribe([&heard](const std::string& key, const std::string& value) {
        heard.push_back({key, value});
    });
    sim.Step();
    client->SendWebViewMessage("OnDeepLink", "held");
    EXPECT_TRUE(heard.empty());

    sim.device.SetReachability(NetworkReachability::ReachableViaLocalAreaNetwork);
    sim.Step();
    // The web view exists now, but observers still hear nothing: a message is announced when it is
    // handed to the page, not when the sender passes it in.
    EXPECT_TRUE(heard.empty());
    View()->FinishLoad();
    client->SendWebViewMessage("OnDeepLink", "two\nlines");
    // Observers hear the same messages as the page, in the same order, with the held one first.
    EXPECT_EQ(heard, Sent());
    EXPECT_EQ(heard, (std::vector<Delivery>{{"OnDeepLink", "held"}, {"OnDeepLink", "two\nlines"}}));
}

TEST_F(Scene, DeepLinksWhileRunningAreSentUnchangedAndEmptyOnesNot) {
    Build();
    sim.Step();
    View()->FinishLoad();
    sim.DeepLink("sorv://coin/open?x=1&y=two words");
    sim.DeepLink("");
    EXPECT_EQ(Sent(), (std::vector<Delivery>{{"OnDeepLink", "sorv://coin/open?x=1&y=two words"}}));
}

TEST_F(Scene, TheLaunchAddressIsSentOnceAfterTheFirstLoad) {
    sim.device.SetLaunchURL("sorv://coin/launch?id=7");
    Build();
    sim.Step();
    EXPECT_TRUE(Sent().empty());
    EXPECT_EQ(sim.log.CountLevel(LogLevel::Exception), 0u);
    View()->FinishLoad();
    // A second load, as after a reload of the page, must not send the launch address again.
    View()->FinishLoad();
    EXPECT_EQ(Sent(), (std::vector<Delivery>{{"OnDeepLink", "sorv://coin/launch?id=7"}}));
}

TEST_F(Scene, AfterEachLoadTheLogShowsTheLoadTheUserAgentAndOneParseFailure) {
    Build();
    sim.Step();
    sim.log.Clear();
    View()->FinishLoad();
    sim.Step();
    EXPECT_EQ(sim.log.Count("CallOnLoaded[" + View()->Loads()[0] + "]"), 1u);
    EXPECT_EQ(sim.log.Count("CallFromJS[ua=" + sim.webViews.userAgent + "]"), 1u);
    // The user agent comes back through the same bridge as page messages but is no envelope, so
    // reading it fails once per load. Tests that count exceptions after a load have to allow for
    // this line.
    EXPECT_EQ(sim.log.CountLevel(LogLevel::Exception), 1u);
}

}  // namespace
