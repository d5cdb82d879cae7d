/*
 * Checks delayed calls that belong to a component, measured in scaled seconds, real seconds or
 * frames. Simulated time moves only when a test steps the engine, so each test can name the exact
 * frame on which an action must run. The actions mostly raise one shared counter, which a test
 * sets back to zero before each case. A delay runs as a coroutine of its host, so stopping it, or
 * destroying or deactivating the host, drops the action.
 */
#include "util/ComponentExtensions.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "backends/sim/SimEngine.h"
#include "engine/Runtime.h"
#include "engine/SceneObject.h"

using namespace CoinShell;

namespace {

using Sorvani::MiniGame::Coin::ComponentExtensions;

class Host : public Engine::Component {};

struct DelayFixture : ::testing::Test {
    // The order of these members matters: the object is created from the engine, and the host from
    // the object.
    Backends::Sim::SimEngine sim;
    Engine::SceneObject& object = sim.runtime().CreateObject("host");
    Host& host = object.AddComponent<Host>();
    int runs = 0;
    std::function<void()> count = [this] { ++runs; };

    // Steps one-second frames until the action has run; the number of frames it took, or -1.
    int SecondsUntilRun(int limit) {
        for (int i = 1; i <= limit; ++i) {
            sim.Step(1.0);
            if (runs > 0) {
                return i;
            }
        }
        return -1;
    }
};

struct TimingCase {
    const char* name;
    float timeScale;
    bool isRealtime;
    int expectedFrame;  // -1: never within the limit
};

TEST_F(DelayFixture, ThirtySecondsRunOnTheFirstFrameTheyHavePassed) {
    // Each one-second frame adds the time scale to the scaled clock, so 30 seconds take 30 / 2 =
    // 15 frames at double speed and 30 / 0.5 = 60 at half speed. Real time ignores the scale.
    const TimingCase cases[] = {
        {"scaled", 1.0f, false, 30},
        {"scaled, twice as fast", 2.0f, false, 15},
        {"scaled, half speed", 0.5f, false, 60},
        {"scaled, time stopped", 0.0f, false, -1},
        {"real, time stopped", 0.0f, true, 30},
        {"real, twice as fast", 2.0f, true, 30},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        runs = 0;
        sim.SetTimeScale(c.timeScale);
        ComponentExtensions::DelayCall(host, 30.0f, count, c.isRealtime);
        EXPECT_EQ(SecondsUntilRun(100), c.expectedFrame);
        EXPECT_LE(runs, 1);
        // The stopped-time case leaves its action pending. Without this it would run after 15
        // frames of the last case, at double speed, and spoil the expected 30.
        host.StopAllCoroutines();
    }
}

TEST_F(DelayFixture, ThirtySecondsAtSixtyFramesRunOnFrameEighteenHundred) {
    ComponentExtensions::DelayCall(host, 30.0f, count);
    // A plain step is a sixtieth of a second, so 30 seconds are 1800 frames, and the action must
    // still be pending after 1799.
    sim.StepFrames(1799);
    EXPECT_EQ(runs, 0);
    sim.Step();
    EXPECT_EQ(runs, 1);
}

TEST_F(DelayFixture, StoppedScaledTimeHoldsTheActionUntilItRunsAgain) {
    ComponentExtensions::DelayCall(host, 30.0f, count);
    sim.Step(1.0);
    sim.SetTimeScale(0);
    sim.StepFrames(100, 1.0);
    EXPECT_EQ(runs, 0);
    sim.SetTimeScale(1);
    // One second passed before the stop and the hundred stopped frames add nothing, which leaves
    // 29.
    EXPECT_EQ(SecondsUntilRun(100), 29);
}

TEST_F(DelayFixture, ShortDurationsNeverRunInsideTheCall) {
    // Zero and negative durations still wait for the next frame, and so does one shorter than a
    // frame.
    for (float duration : {0.0f, -1.0f, -1e9f, 0.001f}) {
        SCOPED_TRACE(duration);
        runs = 0;
        ComponentExtensions::DelayCall(host, duration, count);
        ComponentExtensions::DelayCall(host, duration, count, true);
        EXPECT_EQ(runs, 0);
        sim.Step();
        // Two runs, one from the scaled call and one from the real-time call.
        EXPECT_EQ(runs, 2);
    }
}

TEST_F(DelayFixture, ArgumentIsTakenAtTheCall) {
    int value = 1;
    int received = 0;
    ComponentExtensions::DelayCall(
        host, 1.0f, [&](int v) { received = v; }, false, value);
    // The int was copied at the call, so this change must not reach the action.
    value = 2;

    auto shared = std::make_shared<std::string>("before");
    std::shared_ptr<std::string> receivedObject;
    ComponentExtensions::DelayCall<std::shared_ptr<std::string>>(
        host, 1.0f, [&](std::shared_ptr<std::string> s) { receivedObject = std::move(s); }, true, shared);
    *shared = "after";

    int defaulted = -1;
    // With no argument given, the action receives a zero. Starting from -1 shows that it did run.
    ComponentExtensions::DelayCall<int>(host, 1.0f, [&](int v) { defaulted = v; });

    sim.Advance(1.0);
    EXPECT_EQ(received, 1);
    EXPECT_EQ(receivedObject, shared) << "a reference argument is the same object";
    EXPECT_EQ(*receivedObject, "after");
    EXPECT_EQ(defaulted, 0);
}

TEST_F(DelayFixture, FrameCountRunsAfterThatManyFrames) {
    struct FrameCase {
        int frame;
        int framesBefore;  // frames stepped with the action still pending
    };
    // A count of 3 stays pending for two frames and runs on the third, while a count of 1 runs on
    // the next frame.
    for (auto c : {FrameCase{-5, 0}, FrameCase{0, 0}, FrameCase{1, 0}, FrameCase{3, 2}}) {
        SCOPED_TRACE(c.frame);
        runs = 0;
        ComponentExtensions::DelayCallByFrameCount(host, c.frame, count);
        // A count of zero or less runs before the call returns, unlike a zero duration in seconds,
        // so callers must be ready for that.
        if (c.frame <= 0) {
            EXPECT_EQ(runs, 1) << "runs inside the call";
            continue;
        }
        EXPECT_EQ(runs, 0);
        sim.StepFrames(c.framesBefore);
        EXPECT_EQ(runs, 0);
        sim.Step();
        EXPECT_EQ(runs, 1);
        // Further frames show that the action does not repeat.
        sim.StepFrames(5);
        EXPECT_EQ(runs, 1);
    }
}

TEST_F(DelayFixture, EndingTheHostDropsThePendingActions) {
    struct EndCase {
        const char* name;
        std::function<void(Engine::Runtime&, Host&)> end;
    };
    const EndCase cases[] = {
        {"ordinary destroy of the component", [](Engine::Runtime& r, Host& h) { r.Destroy(h); }},
        {"immediate destroy of the component", [](Engine::Runtime& r, Host& h) { r.DestroyImmediate(h); }},
        {"destroy of its object", [](Engine::Runtime& r, Host& h) { r.Destroy(h.GetSceneObject()); }},
        {"deactivation of its object",
         [](Engine::Runtime&, Host& h) { h.GetSceneObject().SetActive(false); }},
        {"deactivation of its parent",
         [](Engine::Runtime&, Host& h) { h.GetSceneObject().GetParent()->SetActive(false); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        runs = 0;
        // Each case gets its own parent and child, since some endings destroy the component or its
        // object.
        auto& parent = sim.runtime().CreateObject("parent");
        Host& h = sim.runtime().CreateObject("child", &parent).AddComponent<Host>();
        // One action of each kind is pending, and all would be due within the five seconds stepped
        // after the ending.
        ComponentExtensions::DelayCall(h, 2.0f, count);
        ComponentExtensions::DelayCall(h, 2.0f, count, true);
        ComponentExtensions::DelayCall<int>(h, 2.0f, [this](int) { ++runs; });
        ComponentExtensions::DelayCallByFrameCount(h, 3, count);
        // One frame passes first, so the routines are already under way when the host ends.
        sim.Step();
        c.end(sim.runtime(), h);
        sim.Advance(5.0);
        // Turning the objects on again must not bring the dropped actions back.
        parent.SetActive(true);
        // The child is gone in the case that destroys its object.
        if (auto* child = parent.GetChild(0)) {
            child->SetActive(true);
        }
        sim.Advance(5.0);
        EXPECT_EQ(runs, 0);
        sim.runtime().DestroyImmediate(parent);
    }
}

TEST_F(DelayFixture, StoppingByHandleDropsOnlyThatAction) {
    auto stopped = ComponentExtensions::DelayCall(host, 1.0f, count);
    auto stoppedFrames = ComponentExtensions::DelayCallByFrameCount(host, 2, count);
    int kept = 0;
    // Shares its host and duration with a stopped action, so stopping by handle must not reach the
    // host's other routines.
    ComponentExtensions::DelayCall(host, 1.0f, [&] { ++kept; });
    ASSERT_TRUE(stopped);
    ASSERT_TRUE(stoppedFrames);
    EXPECT_NE(stopped, stoppedFrames);

    host.StopCoroutine(stopped);
    host.StopCoroutine(stoppedFrames);
    sim.Advance(2.0);
    EXPECT_EQ(runs, 0);
    EXPECT_EQ(kept, 1);
}

TEST_F(DelayFixture, AbsentActionStillWaitsThenEnds) {
    // Without an action the delay still gives a handle and takes its full time, so code that waits
    // on the routine behaves the same.
    auto seconds = ComponentExtensions::DelayCall(host, 1.0f, nullptr);
    auto frames = ComponentExtensions::DelayCallByFrameCount(host, 2, nullptr);
    auto withArg = ComponentExtensions::DelayCall<int>(host, 1.0f, nullptr);
    sim.Step();
    EXPECT_TRUE(sim.runtime().IsRoutineRunning(seconds));
    EXPECT_TRUE(sim.runtime().IsRoutineRunning(frames));
    sim.Advance(1.0);
    EXPECT_FALSE(sim.runtime().IsRoutineRunning(seconds));
    EXPECT_FALSE(sim.runtime().IsRoutineRunning(frames));
    EXPECT_FALSE(sim.runtime().IsRoutineRunning(withArg));
    EXPECT_TRUE(sim.log.Entries().empty());
}

}  // namespace
