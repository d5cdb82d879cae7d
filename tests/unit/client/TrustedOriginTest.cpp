/*
 * Moves the simulated web view between origins and checks which messages get through in either
 * direction. An incoming message is judged by whether a save reached the disk, an outgoing one by
 * the recorded deliveries and the "EvaluateJS" log lines. The log is also checked for how often a
 * refused origin is reported. Extra trusted origins have to be set before the scene starts, since
 * they are handed to the web view just before the client does.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ClientScene.h"

using namespace CoinShell;

namespace {

using TestSupport::Delivery;

// The port is spelled out as 443 although the addresses in the tests leave it to the https
// default.
const std::string UNTRUSTED_WWW =
    "WebView: the top frame shows https://www.game.example:443, which is not a trusted origin; messages "
    "from and to it are dropped (list it in trustedOrigins to trust it)";

// The whole scene, with the trusted origins the configuration gives.
struct TrustedOrigins : ClientTest::ClientScene {
    // Must be filled before Start(); a later change does not reach the web view through this hook.
    std::vector<std::string> configured;
    void BeforeClientStarts() override { webView->trustedOrigins = configured; }

    // The page has loaded, so notices go to it rather than being held for it.
    void StartLoaded() {
        Start();
        View()->FinishLoad();
        sim->StepFrames(2);
    }

    bool Stored() const { return disk->values.contains("Config"); }
    // Counts since the log was last cleared, so a test that clears it first measures only its own
    // scripts.
    size_t Evaluated() const { return sim->log.CountContaining("EvaluateJS "); }
};

TEST_F(TrustedOrigins, ARedirectToAnotherOriginCutsTheBridgeUntilTheTopFrameIsBack) {
    StartLoaded();
    // The server sends the game's address on to another origin.
    View()->Navigate("https://www.game.example/index.html?boot=app");
    sim->log.Clear();
    // Three routes are tried while away: a save coming in, a request that would need an answer,
    // and a notice going out.
    Page("SetSaveData", "stolen");
    Page("GetSaveData", "");
    sim->Focus(false);
    EXPECT_FALSE(Stored());
    EXPECT_TRUE(Sent().empty());
    EXPECT_EQ(Evaluated(), 0u);
    // One report covers all the messages dropped for this origin.
    EXPECT_EQ(sim->log.Count(UNTRUSTED_WWW), 1u);
    EXPECT_EQ(sim->log.CountLevel(Platform::LogLevel::Error), 1u);

    // Only the path and fragment differ from the game's page, and neither is part of an origin.
    View()->Navigate("https://game.example/index.html#again");
    Page("SetSaveData", "mine");
    sim->Focus(true);
    EXPECT_TRUE(Stored());
    // The focus loss from the time away is not delivered late; only the new notice arrives.
    EXPECT_EQ(Sent(), (std::vector<Delivery>{{"OnApplicationFocus", "True"}}));
    EXPECT_EQ(Evaluated(), 1u);

    // Leaving again is not logged a second time.
    View()->Navigate("https://www.game.example/");
    sim->Focus(false);
    EXPECT_EQ(sim->log.Count(UNTRUSTED_WWW), 1u);
    EXPECT_EQ(Sent().size(), 1u);
}

TEST_F(TrustedOrigins, AListedOriginWorksBothWaysAndOnlyItsOwnSchemeAndPortDo) {
    configured = {"https://www.game.example"};
    Start();
    View()->Navigate("https://www.game.example/index.html");
    Page("SetSaveData", "mine");
    sim->Focus(false);
    EXPECT_TRUE(Stored());
    EXPECT_EQ(Sent(), (std::vector<Delivery>{{"OnApplicationFocus", "False"}}));
    EXPECT_EQ(sim->log.CountLevel(Platform::LogLevel::Error), 0u);

    // The first address changes the scheme, the second the port; the host is the listed one in
    // both.
    for (const char* elsewhere : {"http://www.game.example/", "https://www.game.example:8443/"}) {
        View()->Navigate(elsewhere);
        sim->Focus(true);
        // The one delivery is the earlier "False" notice, so nothing was added.
        EXPECT_EQ(Sent().size(), 1u) << elsewhere;
    }
    EXPECT_EQ(sim->log.CountLevel(Platform::LogLevel::Error), 2u);
}

TEST_F(TrustedOrigins, OnlyTheTopFrameIsHeard) {
    Start();
    // The address has the game's own origin, so the child frame alone is the reason for the drop.
    View()->DeliverMessage(Platform::PageFrame::Child, "https://game.example/frame.html",
                           Sorvani::MiniGame::Coin::EnvelopeCodec::Encode("SetSaveData", "framed"));
    EXPECT_FALSE(Stored());
    EXPECT_TRUE(sim->log.Has("WebView: dropped a page message that did not come from the page's top frame"));
    // The document that sent a text is judged, not the one the view showed when it arrived.
    View()->DeliverMessage(Platform::PageFrame::Top, "https://evil.example/",
                           Sorvani::MiniGame::Coin::EnvelopeCodec::Encode("SetSaveData", "late"));
    EXPECT_FALSE(Stored());
    Page("SetSaveData", "mine");
    EXPECT_TRUE(Stored());
}

TEST_F(TrustedOrigins, APageWalkingThroughEndlessOriginsIsLoggedWithinABound) {
    Start();
    sim->log.Clear();
    // Of 1100 distinct origins, 1023 get a line of their own and the other 77 share one closing
    // notice, which makes 1024 errors in total.
    for (int i = 0; i < 1100; ++i) {
        View()->Navigate("https://o" + std::to_string(i) + ".evil.test/");
        Page("SetSaveData", "stolen");
    }
    EXPECT_FALSE(Stored());
    EXPECT_EQ(sim->log.CountContaining("which is not a trusted origin"), 1023u);
    EXPECT_EQ(sim->log.Count("WebView: 1024 untrusted origins have been reported; further ones are dropped "
                             "unlogged"),
              1u);
    EXPECT_EQ(sim->log.CountLevel(Platform::LogLevel::Error), 1024u);
}

TEST_F(TrustedOrigins, NothingIsEvaluatedBeforeAPageIsShown) {
    withPurchasing = false;
    StartLoaded();
    // Starting may already have sent notices, so the check compares with this count instead of
    // zero.
    const size_t sentBefore = Sent().size();
    View()->Navigate("");
    sim->log.Clear();
    sim->Focus(false);
    EXPECT_EQ(Sent().size(), sentBefore);
    EXPECT_EQ(Evaluated(), 0u);
    EXPECT_TRUE(sim->log.Has("WebView: not evaluating a script before a page is shown"));
}

}  // namespace
