/*
 * Fails the loads of a web view started on an https address and checks when that address is loaded
 * again. The fixture hides the error notice and counts finished pages; the tests then report
 * failures through the view's callbacks, or leave a load unanswered, and move the sim clock with
 * Advance to look just before and just after each expected retry.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/Text.h"
#include "unit/webview/WebViewFixture.h"

using namespace CoinShell;

namespace {

using WebViewTest::Fixture;

struct WebAddressRetry : Fixture {
    Engine::Text& label = sim.runtime().CreateObject("TextLoadError").AddComponent<Engine::Text>();
    int loaded = 0;
    WebAddressRetry() {
        label.GetSceneObject().SetActive(false);
        client.textLoadError = &label;
        client.onPageLoaded.Subscribe([this](const std::string&) { ++loaded; });
    }
};

// A server that is down at start, or answers with errors for a while, gets the address again with
// growing waits while the notice shows, and the page loads as soon as it answers.
TEST_F(WebAddressRetry, AFailedAddressIsLoadedAgainWithWaitsDoublingUpToThirtySeconds) {
    auto* view = Start("https://game.example/index.html");
    const auto& callbacks = view->Owner()->Callbacks();
    const std::string address = view->Loads().at(0);
    // The second kind ends with onLoaded, as a server's error page loads too. That call must
    // neither raise the count in loaded nor stop the retries.
    const std::vector<std::function<void()>> failures = {
        [&] { callbacks.onError("Could not connect (https://game.example/index.html)"); },
        [&] {
            callbacks.onStarted(address);
            callbacks.onHttpError("500");
            callbacks.onLoaded(address);
        },
    };
    for (size_t kind = 0; kind < failures.size(); ++kind) {
        SCOPED_TRACE(kind);
        // Each wait runs from the failure just reported, and the two advances straddle it: for 4
        // s, no new load at 3.9 s and exactly one at 4.1 s.
        for (float wait : {1.f, 2.f, 4.f, 8.f, 16.f, 30.f, 30.f}) {
            SCOPED_TRACE(wait);
            const size_t before = view->Loads().size();
            failures[kind]();
            EXPECT_TRUE(label.GetSceneObject().IsActiveSelf());
            sim.Advance(wait - 0.1);
            EXPECT_EQ(view->Loads().size(), before) << "loaded again too early";
            sim.Advance(0.2);
            ASSERT_EQ(view->Loads().size(), before + 1) << "not loaded again";
            EXPECT_EQ(view->Loads().back(), address);
        }
        // A finished load also resets the waits, so the second kind of failure starts from 1 s
        // again.
        view->FinishLoad();
        EXPECT_EQ(loaded, static_cast<int>(kind) + 1);
        EXPECT_FALSE(label.GetSceneObject().IsActiveSelf());
        const size_t after = view->Loads().size();
        sim.Advance(40);
        EXPECT_EQ(view->Loads().size(), after) << "a loaded page is loaded again";
    }
}

TEST_F(WebAddressRetry, ALoadThatStallsPastTheTimeoutFailsAndIsTriedAgain) {
    client.loadTimeoutSeconds = 5;
    auto* view = Start("https://game.example/index.html");
    sim.Advance(4.9);
    EXPECT_EQ(
        sim.log.Count("The page https://game.example/index.html could not be loaded: no answer within 5 s"),
        0u);
    sim.Advance(0.2);
    EXPECT_EQ(
        sim.log.Count("The page https://game.example/index.html could not be loaded: no answer within 5 s"),
        1u);
    EXPECT_TRUE(label.GetSceneObject().IsActiveSelf());
    // The load failed at 5 s and the first wait is 1 s, so at 6.1 s the second load has begun.
    sim.Advance(1);
    ASSERT_EQ(view->Loads().size(), 2u);
    // A load that finishes in time is not failed afterwards.
    view->FinishLoad();
    // Twice the timeout, so a timer left running from either load would show here.
    sim.Advance(10);
    EXPECT_EQ(view->Loads().size(), 2u);
    EXPECT_EQ(loaded, 1);
    EXPECT_EQ(
        sim.log.Count("The page https://game.example/index.html could not be loaded: no answer within 5 s"),
        1u);
}

}  // namespace
