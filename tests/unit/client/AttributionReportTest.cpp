/*
 * Follows the attribution report from the SDK to the page: the client starts the SDK, reads adid,
 * idfa and tracker name, and sends them as SendAdjustLog once the page has said UserReady. A read
 * happens when the SDK calls back and again about 30 game seconds after the start, and leaves a
 * log line that the tests wait for or count. Sending needs both a read and UserReady, in either
 * order. The flag stored under AdjustSaveData keeps later runs on the same disk from sending
 * again.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "ClientScene.h"

using namespace CoinShell;

namespace {

using ClientTest::ClientScene;
using TestSupport::Delivery;

// The log line a read leaves, and the report built from it, for the values of SetUsualIdentifiers;
// the three must be changed together.
const std::string READ_LINE = "GetAdjustParameter adid:ad-1, idfa:ifa-1, tracker_name:Organic";
const std::string REPORT = R"({"adid":"ad-1","idfa":"ifa-1","tracker_name":"Organic"})";

struct AttributionReport : ClientScene {
    // The values are kept by the current sim engine, not by the disk, so a test has to set them
    // again after Restart.
    void SetIdentifiers(std::optional<std::string> adid, std::optional<std::string> idfa,
                        std::optional<Platform::Attribution> attribution) {
        sim->attribution.SetAdid(std::move(adid));
        sim->attribution.SetAdvertisingId(std::move(idfa));
        sim->attribution.SetAttribution(std::move(attribution));
    }
    void SetUsualIdentifiers() { SetIdentifiers("ad-1", "ifa-1", Platform::Attribution{"Organic", {}, {}}); }
    std::vector<Delivery> Reports() const { return SentWithKey("SendAdjustLog"); }
};

TEST_F(AttributionReport, TheSdkStartsWithTheConfiguredOptions) {
    Start();
    // Asserted, not just expected, because the next line dereferences the config that the start
    // hands over.
    ASSERT_EQ(sim->attribution.StartCount(), 1);
    const auto& config = *sim->attribution.Config();
    EXPECT_EQ(config.appToken, ClientTest::SETTINGS.adjustAppToken);
    EXPECT_EQ(config.environment, Platform::AttributionEnvironment::Production);
    EXPECT_EQ(config.logLevel, Platform::AttributionLogLevel::Info);
    EXPECT_FALSE(config.sendInBackground);
    EXPECT_FALSE(config.eventBuffering);
    EXPECT_TRUE(config.launchDeferredDeeplink);
    EXPECT_TRUE(config.allowAdvertisingIdReading);
    EXPECT_TRUE(config.attributionChanged);
    EXPECT_EQ(config.sceneName, ClientTest::SETTINGS.adjustSceneName);
}

TEST_F(AttributionReport, ReadyBeforeTheReadReportsOnTheFrameAfterTheDelayedRead) {
    SetUsualIdentifiers();
    Start();
    Page("GameStatus", "UserReady");
    // Steps frame by frame to the one in which the delayed read logs its line. The time check ends
    // the loop with a failure if the read never comes.
    while (!sim->log.Has(READ_LINE)) {
        EXPECT_TRUE(Reports().empty()) << sim->runtime().Time();
        ASSERT_LT(sim->runtime().Time(), 31.0);
        sim->Step();
    }
    EXPECT_GE(sim->runtime().Time(), 30.0);
    // The delayed read does not send in its own frame; the report follows one step later. A read
    // caused by an SDK callback does report in its own frame, as a later test shows.
    EXPECT_TRUE(Reports().empty());
    sim->Step();
    EXPECT_EQ(Reports(), (std::vector<Delivery>{{"SendAdjustLog", REPORT}}));
    EXPECT_EQ(disk->values.at("AdjustSaveData"), R"({"isSentAdjustLog":true})");
}

TEST_F(AttributionReport, StatusNamesAreBoundedAndReadyIsAlwaysKept) {
    using Sorvani::MiniGame::Coin::GameClient;
    SetUsualIdentifiers();
    Start();
    // Fills the table with status-0 up to the last name it has room for; none of these may be
    // refused.
    for (size_t i = 0; i < GameClient::MAX_GAME_STATUSES; ++i) {
        Page("GameStatus", "status-" + std::to_string(i));
    }
    const std::string full = "GameStatus not kept: 1024 distinct names are kept already";
    EXPECT_EQ(sim->log.Count(full), 0u);
    // A name that was not kept is refused again: nothing of it stayed.
    Page("GameStatus", "one-too-many");
    Page("GameStatus", "one-too-many");
    EXPECT_EQ(sim->log.Count(full), 2u);
    // This name is already kept, so it needs no new place and the count of refusals stays at 2.
    Page("GameStatus", "status-7");
    EXPECT_EQ(sim->log.Count(full), 2u);
    // Passes the 30 second read while the page is not ready, which leaves UserReady as the one
    // thing the report still waits for.
    sim->Advance(31);
    EXPECT_TRUE(Reports().empty());
    // The table is full, yet UserReady gets in without a refusal; otherwise a page that sends many
    // names could block the report.
    Page("GameStatus", "UserReady");
    sim->Step();
    EXPECT_EQ(Reports(), (std::vector<Delivery>{{"SendAdjustLog", REPORT}}));
    EXPECT_EQ(sim->log.Count(full), 2u);
}

TEST_F(AttributionReport, AStatusNameBeyondTheLengthLimitIsNotKept) {
    Start();
    const std::string tooLong = "GameStatus not kept: a name of 1025 bytes exceeds the limit of 1024";
    // Sent twice to show that the refusal is repeated: 1025 bytes is one over the limit and logs
    // both times, while 1024 bytes is just within it and logs nothing.
    Page("GameStatus", std::string(1025, 'x'));
    Page("GameStatus", std::string(1025, 'x'));
    Page("GameStatus", std::string(1024, 'x'));
    Page("GameStatus", std::string(1024, 'x'));
    EXPECT_EQ(sim->log.Count(tooLong), 2u);
    EXPECT_EQ(sim->log.CountContaining("GameStatus not kept"), 2u);
}

TEST_F(AttributionReport, ReadyBeforeAnEarlyAttributionReportsInTheFrameOfTheRead) {
    SetUsualIdentifiers();
    Start();
    Page("GameStatus", "UserReady");
    // Three seconds is well short of the delayed read, so the read below can come only from the
    // SDK callback.
    sim->Advance(3);
    EXPECT_TRUE(Reports().empty());
    sim->attribution.DeliverAttribution();
    sim->Step();
    EXPECT_EQ(sim->log.Count(READ_LINE), 1u);
    EXPECT_EQ(Reports(), (std::vector<Delivery>{{"SendAdjustLog", REPORT}}));
}

TEST_F(AttributionReport, AReadBeforeReadyReportsOnTheFirstFrameAfterReady) {
    SetUsualIdentifiers();
    Start();
    sim->attribution.DeliverAttribution();
    sim->Advance(40);
    // Two reads: one from the callback, one from the delayed read that falls within the 40
    // seconds.
    EXPECT_EQ(sim->log.Count(READ_LINE), 2u);
    Page("GameStatus", "Loading");
    sim->Step();
    EXPECT_TRUE(Reports().empty());
    Page("GameStatus", "UserReady");
    // A repeated UserReady must not lead to a second report, and neither message sends anything
    // before the next frame.
    Page("GameStatus", "UserReady");
    EXPECT_TRUE(Reports().empty());
    sim->Step();
    EXPECT_EQ(Reports(), (std::vector<Delivery>{{"SendAdjustLog", REPORT}}));
    sim->Advance(1);
    EXPECT_EQ(Reports().size(), 1u);
}

TEST_F(AttributionReport, ASecondRunSendsNothingButStillReads) {
    SetUsualIdentifiers();
    Start();
    Page("GameStatus", "UserReady");
    sim->attribution.DeliverAttribution();
    sim->Step();
    ASSERT_EQ(Reports().size(), 1u);

    // The new engine finds the flag on the shared disk. It also has a fresh log and a fresh start
    // count, so the numbers below belong to the second run alone.
    Restart();
    SetUsualIdentifiers();
    Page("GameStatus", "UserReady");
    sim->attribution.DeliverAttribution();
    sim->Advance(35);
    EXPECT_EQ(sim->attribution.StartCount(), 1);
    EXPECT_EQ(sim->log.Count(READ_LINE), 2u);
    EXPECT_TRUE(Reports().empty());
}

TEST_F(AttributionReport, ALaterAttributionChangeIsLoggedAndNotSent) {
    SetUsualIdentifiers();
    Start();
    Page("GameStatus", "UserReady");
    sim->attribution.DeliverAttribution();
    sim->Step();
    // The first report has left by now. Both later reads, from the callback and from the delay,
    // see the new values and log them, but the page keeps the one report with the old values.
    SetIdentifiers("ad-2", "ifa-2", Platform::Attribution{"Campaign X", {}, {}});
    sim->attribution.DeliverAttribution();
    sim->Advance(35);
    EXPECT_EQ(sim->log.Count("GetAdjustParameter adid:ad-2, idfa:ifa-2, tracker_name:Campaign X"), 2u);
    EXPECT_EQ(Reports(), (std::vector<Delivery>{{"SendAdjustLog", REPORT}}));
}

TEST_F(AttributionReport, AbsentIdentifiersAreSentAsEmptyTexts) {
    struct Case {
        std::optional<std::string> adid, idfa;
        std::optional<Platform::Attribution> attribution;
        std::string line, report;
    };
    // The cases lack an idfa, a tracker name inside an existing attribution, and all three values.
    // A missing value becomes an empty string, in the log line as in the JSON, and its key stays.
    const std::vector<Case> cases = {
        {"ad-1", std::nullopt, Platform::Attribution{"Organic", {}, {}},
         "GetAdjustParameter adid:ad-1, idfa:, tracker_name:Organic",
         R"({"adid":"ad-1","idfa":"","tracker_name":"Organic"})"},
        {"ad-1", "ifa-1", Platform::Attribution{std::nullopt, "net", {}},
         "GetAdjustParameter adid:ad-1, idfa:ifa-1, tracker_name:",
         R"({"adid":"ad-1","idfa":"ifa-1","tracker_name":""})"},
        {std::nullopt, std::nullopt, std::nullopt,
         "GetAdjustParameter adid:, idfa:, tracker_name:", R"({"adid":"","idfa":"","tracker_name":""})"},
    };
    for (const auto& c : cases) {
        // Removes the flag that the case before stored; with it still on the disk, the restarted
        // client would send nothing.
        disk->values.clear();
        Restart();
        SetIdentifiers(c.adid, c.idfa, c.attribution);
        Page("GameStatus", "UserReady");
        sim->attribution.DeliverAttribution();
        sim->Step();
        EXPECT_TRUE(sim->log.Has(c.line)) << c.line;
        EXPECT_EQ(Reports(), (std::vector<Delivery>{{"SendAdjustLog", c.report}})) << c.line;
    }
}

TEST_F(AttributionReport, ACallbackFromAnotherThreadIsReadOnTheMainThread) {
    SetUsualIdentifiers();
    Start();
    Page("GameStatus", "UserReady");
    sim->attribution.DeliverAttributionFromThread();
    EXPECT_FALSE(sim->log.Has(READ_LINE));
    // The call from the other thread only queues a post. The read, and with it the report, waits
    // for the main thread's next step.
    EXPECT_EQ(sim->runtime().PendingPostCount(), 1u);
    sim->Step();
    EXPECT_EQ(sim->log.Count(READ_LINE), 1u);
    EXPECT_EQ(Reports(), (std::vector<Delivery>{{"SendAdjustLog", REPORT}}));
}

TEST_F(AttributionReport, ACallbackAfterTheClientIsDestroyedTouchesNothing) {
    SetUsualIdentifiers();
    Start();
    sim->runtime().Destroy(client->GetSceneObject());
    // Lets the destruction take effect before the late callback arrives.
    sim->Step();
    sim->attribution.DeliverAttributionFromThread();
    sim->Step();
    EXPECT_EQ(sim->runtime().PendingPostCount(), 0u);
    EXPECT_FALSE(sim->log.Has(READ_LINE));
}

TEST_F(AttributionReport, ACallbackAfterTheEngineIsTornDownIsDropped) {
    SetUsualIdentifiers();
    Start();
    // An SDK keeps its callback beyond the engine's life; a late call must not reach the runtime.
    auto callback = sim->attribution.Config()->attributionChanged;
    ASSERT_TRUE(callback);
    // These point to objects that die with the engine, so they are cleared before the reset leaves
    // them dangling.
    webView = nullptr;
    client = nullptr;
    overlay = nullptr;
    handler = nullptr;
    sim.reset();
    // Another engine is running when the late calls come, so a callback that looked up the current
    // runtime would leave a post here. It is called from this thread and from a second one.
    Backends::Sim::SimEngine next(disk, storeState);
    callback(Platform::Attribution{"Organic", {}, {}});
    std::thread late([&callback] { callback(Platform::Attribution{"Organic", {}, {}}); });
    late.join();
    EXPECT_EQ(next.runtime().PendingPostCount(), 0u);
}

TEST_F(AttributionReport, AFailedFlushOfTheFlagStillSendsAndTheNextRunSendsAgain) {
    SetUsualIdentifiers();
    Start();
    Page("GameStatus", "UserReady");
    // The next flush is the one that saves the flag. It fails with one logged exception, and the
    // report is sent all the same.
    sim->settings.FailNextFlush();
    sim->attribution.DeliverAttribution();
    sim->Step();
    EXPECT_EQ(Reports().size(), 1u);
    EXPECT_EQ(sim->log.CountLevel(Platform::LogLevel::Exception), 1u);
    // Passes the delayed read: within this run the report is not repeated, although the flag never
    // reached the disk.
    sim->Advance(35);
    EXPECT_EQ(Reports().size(), 1u);

    // The unflushed flag was lost with the old engine, so this run sees none and sends again. A
    // failed save thus costs a duplicate report, not a missing one.
    Restart();
    SetUsualIdentifiers();
    Page("GameStatus", "UserReady");
    sim->attribution.DeliverAttribution();
    sim->Step();
    EXPECT_EQ(Reports(), (std::vector<Delivery>{{"SendAdjustLog", REPORT}}));
}

TEST_F(AttributionReport, TheDelayedReadCountsGameTimeNotRealTime) {
    SetUsualIdentifiers();
    // At half speed 30 game seconds take 60 real seconds, so the read must come at a real time of
    // about 60, and the loop gives up at 62.
    sim->runtime().SetTimeScale(0.5f);
    Start();
    Page("GameStatus", "UserReady");
    while (!sim->log.Has(READ_LINE)) {
        ASSERT_LT(sim->runtime().RealTime(), 62.0);
        sim->Step();
    }
    EXPECT_GE(sim->runtime().Time(), 30.0);
    EXPECT_GE(sim->runtime().RealTime(), 59.9);
    sim->Step();
    EXPECT_EQ(Reports(), (std::vector<Delivery>{{"SendAdjustLog", REPORT}}));
}

TEST_F(AttributionReport, TheFlagIsOnDiskBeforeTheReportLeaves) {
    SetUsualIdentifiers();
    Start();
    Page("GameStatus", "UserReady");
    std::optional<std::string> flagWhenSent;
    // Looks at the disk at the moment the report's script is evaluated, which a check after the
    // step could not do. "(absent)" means the report left without a stored flag; an empty optional
    // means that no such script ran.
    sim->webViews.onEvaluate = [&](const std::string& script) {
        if (script.find("SendAdjustLog") != std::string::npos) {
            auto stored = disk->values.find("AdjustSaveData");
            flagWhenSent = stored == disk->values.end() ? "(absent)" : stored->second;
        }
    };
    sim->attribution.DeliverAttribution();
    sim->Step();
    // The hook refers to locals of this test, so it is removed before they go out of scope.
    sim->webViews.onEvaluate = nullptr;
    ASSERT_EQ(Reports().size(), 1u);
    EXPECT_EQ(flagWhenSent, R"({"isSentAdjustLog":true})");
}

}  // namespace
