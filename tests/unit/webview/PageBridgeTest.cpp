/*
 * Drives a web view client through a simulated engine and checks what passes between page and
 * client. A message delivered by the view is logged, decoded and raised to the listeners of
 * onMessage; a failure on that path ends as one exception line in the log and, when there is an
 * overlay, one error on it. Other tests cover the load callbacks, the probe after a load, and how
 * focus and pause change the view's visibility. The fixture starts the client and clears the log
 * first, so the tests count only what they cause themselves.
 */
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "engine/Log.h"
#include "support/RecordingOverlay.h"
#include "unit/webview/WebViewFixture.h"
#include "webview/EnvelopeCodec.h"

using namespace CoinShell;

namespace {

using Platform::LogLevel;
using Sorvani::MiniGame::Coin::EnvelopeCodec;

// The overlay is added while the fixture is constructed, so it already exists when SetUp starts
// the client. The view pointer is null until then.
struct BridgeFixture : WebViewTest::Fixture {
    TestSupport::RecordingOverlay& overlay = TestSupport::AddOverlay(sim.runtime());
    std::vector<std::pair<std::string, std::string>> received;
    Backends::Sim::SimWebView* view = nullptr;

    void SetUp() override {
        // Subscribed before any test adds a listener, so this one runs first and records a message
        // even when a later listener throws.
        client.onMessage.Subscribe(
            [this](const std::string& key, const std::string& value) { received.emplace_back(key, value); });
        view = Start("https://game.example/index.html");
        // Drops the lines written during the start; several tests compare exact counts or the
        // whole log.
        sim.log.Clear();
    }
};

TEST_F(BridgeFixture, APageMessageIsLoggedDecodedAndRaised) {
    struct Case {
        std::string text;
        std::string key;
        std::string value;
    };
    // A missing or null key or value reads as empty. In the "Broken" case, 255 can never occur in
    // UTF-8 and 226,130 is a three-byte character cut short; each becomes one U+FFFD (EF BF BD),
    // giving a, U+FFFD, b, U+FFFD. The expected literal is split before the b because b is a hex
    // digit and would otherwise be read as part of the \xBD escape.
    const std::vector<Case> cases = {
        {EnvelopeCodec::Encode("GameStatus", std::string_view("Ready")), "GameStatus", "Ready"},
        {R"({"key":"OnlyKey"})", "OnlyKey", ""},
        {R"({"key":"NullValue","value":null})", "NullValue", ""},
        {R"({"value":[104,105]})", "", "hi"},
        {R"({"key":"Broken","value":[97,255,98,226,130]})", "Broken",
         "a\xEF\xBF\xBD"
         "b\xEF\xBF\xBD"},
        {EnvelopeCodec::Encode("Text", std::string_view("日本語 \"q\" \\ \n")), "Text", "日本語 \"q\" \\ \n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        received.clear();
        sim.log.Clear();
        view->DeliverMessage(c.text);
        // The log line holds the text as it came from the page, not the decoded key and value.
        EXPECT_EQ(sim.log.Count("CallFromJS[" + c.text + "]"), 1u);
        ASSERT_EQ(received.size(), 1u);
        EXPECT_EQ(received[0], std::make_pair(c.key, c.value));
        EXPECT_EQ(sim.log.CountLevel(LogLevel::Exception), 0u);
    }
}

TEST_F(BridgeFixture, ListenersRunInSubscriptionOrderAndCanLeave) {
    std::vector<std::string> order;
    auto second = client.onMessage.Subscribe(
        [&](const std::string&, const std::string&) { order.emplace_back("second"); });
    client.onMessage.Subscribe([&](const std::string&, const std::string&) { order.emplace_back("third"); });
    view->DeliverMessage(R"({"key":"K","value":[]})");
    client.onMessage.Unsubscribe(second);
    view->DeliverMessage(R"({"key":"K","value":[]})");
    EXPECT_EQ(received.size(), 2u);
    // The first message reaches both listeners and the next one only "third", as "second" has left
    // by then. The fixture's own listener stays subscribed and gets both.
    EXPECT_EQ(order, (std::vector<std::string>{"second", "third", "third"}));
}

TEST_F(BridgeFixture, ATextThatIsNotAnEnvelopeIsReportedAndNotRaised) {
    view->DeliverMessage("not json");
    // The raw text is logged even though decoding fails, so the log still shows what the page
    // sent.
    EXPECT_TRUE(sim.log.Has("CallFromJS[not json]"));
    EXPECT_EQ(sim.log.CountLevel(LogLevel::Exception), 1u);
    EXPECT_EQ(overlay.errors.size(), 1u);
    EXPECT_TRUE(received.empty());
}

TEST_F(BridgeFixture, AFailingListenerIsCaughtAfterWhatItDidAndTheOverlayGetsTheFailure) {
    std::vector<std::string> done;
    // Records the key before it throws, which shows that the work done up to the exception is
    // kept.
    client.onMessage.Subscribe([&](const std::string& key, const std::string&) {
        done.push_back(key);
        throw std::invalid_argument("listener failed");
    });
    view->DeliverMessage(R"({"key":"K","value":[]})");
    EXPECT_EQ(done, std::vector<std::string>{"K"});
    EXPECT_EQ(received.size(), 1u);
    ASSERT_EQ(sim.log.CountLevel(LogLevel::Exception), 1u);
    EXPECT_TRUE(sim.log.Has("listener failed"));
    EXPECT_EQ(overlay.errors, std::vector<std::string>{"listener failed"});
}

TEST_F(BridgeFixture, WithoutAnOverlayAFailureIsOnlyLogged) {
    // The overlay reference dangles from here on, so this test must not read it again.
    sim.runtime().DestroyImmediate(overlay.GetSceneObject());
    // Valid JSON, but an array instead of an object, so decoding refuses it.
    view->DeliverMessage("[]");
    EXPECT_EQ(sim.log.CountLevel(LogLevel::Exception), 1u);
}

TEST_F(BridgeFixture, TheOtherCallbacksOnlyLog) {
    // The callbacks are called directly, without a load or a message, so the log must hold exactly
    // these four lines in call order.
    const auto& callbacks = view->Owner()->Callbacks();
    callbacks.onHttpError("404");
    callbacks.onStarted("https://a/");
    callbacks.onHooked("sorv://x");
    callbacks.onCookies("a=1");
    EXPECT_EQ(sim.log.Texts(), (std::vector<std::string>{"CallOnHttpError[404]", "CallOnStarted[https://a/]",
                                                         "CallOnHooked[sorv://x]", "CallOnCookies[a=1]"}));
    EXPECT_TRUE(received.empty());
    EXPECT_TRUE(view->Scripts().empty());
}

// A page that cannot be loaded is named with the reason in an error line and on the window, and its
// load is not reported as a page load; a later good load takes the text away.
TEST_F(BridgeFixture, APageThatFailsToLoadIsNamedAndShown) {
    auto& label = sim.runtime().CreateObject("TextLoadError").AddComponent<Engine::Text>();
    // Starts hidden, so that finding it active later proves that the failure showed it.
    label.GetSceneObject().SetActive(false);
    client.textLoadError = &label;
    int loads = 0;
    client.onPageLoaded.Subscribe([&loads](const std::string&) { ++loads; });
    const auto& callbacks = view->Owner()->Callbacks();
    struct Case {
        const char* name;
        std::function<void()> fail;
        std::string reason;
    };
    // The second case follows a server's error page: it starts, reports its status and still
    // finishes loading. That finish must not count as a page load, or the listeners would take the
    // error page for the game.
    const std::vector<Case> cases = {
        {"load failed",
         [&] { callbacks.onError("Could not resolve host (https://game.example/index.html)"); },
         "Could not resolve host (https://game.example/index.html)"},
        {"HTTP error page",
         [&] {
             callbacks.onStarted("https://game.example/index.html");
             callbacks.onHttpError("404");
             callbacks.onLoaded("https://game.example/index.html");
         },
         "HTTP 404"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sim.log.Clear();
        c.fail();
        const std::string line = "The page https://game.example/index.html could not be loaded: " + c.reason;
        EXPECT_EQ(sim.log.Count(line), 1u);
        EXPECT_EQ(sim.log.CountLevel(Platform::LogLevel::Error), 1u);
        EXPECT_TRUE(label.GetSceneObject().IsActiveSelf());
        EXPECT_NE(label.GetText().find(c.reason), std::string::npos) << label.GetText();
        EXPECT_EQ(loads, 0);
        // A good load on the same view hides the label and is the first to reach onPageLoaded. It
        // also leaves the label hidden for the next case.
        view->FinishLoad();
        EXPECT_FALSE(label.GetSceneObject().IsActiveSelf());
        EXPECT_EQ(loads, 1);
        loads = 0;
    }
}

TEST_F(BridgeFixture, EachLoadIsFollowedByTheUserAgentProbe) {
    // The probe's answer is plain text and not an envelope, so each load adds one exception line
    // and one overlay error, and no message is raised.
    const std::string ua = "ua=" + sim.webViews.userAgent;
    for (int load = 1; load <= 2; ++load) {
        SCOPED_TRACE(load);
        sim.log.Clear();
        view->FinishLoad();
        EXPECT_EQ(sim.log.Count("CallOnLoaded[" + view->Loads().back() + "]"), 1u);
        // The answer is looked for only after a step, while the load line above is there at once.
        sim.Step();
        EXPECT_EQ(sim.log.Count("CallFromJS[" + ua + "]"), 1u);
        EXPECT_EQ(sim.log.CountLevel(LogLevel::Exception), 1u);
        // The log is cleared in each round but the overlay's errors are not, so their number grows
        // with the loads.
        EXPECT_EQ(overlay.errors.size(), static_cast<size_t>(load));
    }
    EXPECT_TRUE(received.empty());
}

TEST_F(BridgeFixture, VisibilityFollowsFocusAndPause) {
    // The order matters: each event starts from the state the one before it left.
    const std::vector<std::pair<std::function<void()>, bool>> steps = {
        {[&] { sim.Focus(false); }, false},
        {[&] { sim.Focus(true); }, true},
        {[&] { sim.Pause(true); }, false},
        {[&] { sim.Pause(false); }, true},
    };
    for (const auto& [event, visible] : steps) {
        event();
        EXPECT_EQ(view->Visible(), visible);
        EXPECT_EQ(view->Calls().back(), visible ? "visible true" : "visible false");
    }
}

TEST_F(BridgeFixture, WhenVisibilityDoesNotFollowFocusOnlyPauseHidesTheView) {
    client.visibilityFollowsFocus = false;
    const size_t before = view->Calls().size();
    // Losing focus leaves the view visible, pausing hides it, and regaining focus while paused
    // does not bring it back; only the end of the pause does.
    const std::vector<std::pair<std::function<void()>, bool>> steps = {
        {[&] { sim.Focus(false); }, true}, {[&] { sim.Pause(true); }, false},
        {[&] { sim.Focus(true); }, false}, {[&] { sim.Pause(false); }, true},
        {[&] { sim.Focus(false); }, true},
    };
    for (size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE(i);
        steps[i].first();
        EXPECT_EQ(view->Visible(), steps[i].second);
    }
    // Five events may cause just two calls, one for each change of pause. Calls made before the
    // events are skipped.
    EXPECT_EQ(std::vector<std::string>(view->Calls().begin() + static_cast<std::ptrdiff_t>(before),
                                       view->Calls().end()),
              (std::vector<std::string>{"visible false", "visible true"}));
}

// Uses no fixture, because the fixture would start the client. Here the component exists but has
// no web view, and focus and pause must neither create one nor raise an exception.
TEST(PageBridgeBeforeStart, FocusAndPauseDoNothing) {
    Backends::Sim::SimEngine sim;
    auto& client = sim.runtime().CreateObject("host").AddComponent<WebViewClient>();
    sim.Focus(false);
    sim.Pause(true);
    EXPECT_EQ(client.webViewObject(), nullptr);
    EXPECT_EQ(sim.webViews.Count(), 0u);
    EXPECT_EQ(sim.log.CountLevel(LogLevel::Exception), 0u);
}

}  // namespace
