/*
 * Checks how coroutines hosted by a component start, wait, resume and end. StartCoroutine runs a
 * routine up to its first wait before returning a handle; after that the simulated engine resumes
 * it as Step, StepFrames or Advance moves the frames on. The small routines below write to a call
 * list, and the tests read that list to see which steps ran and when. The list is passed by
 * reference, so it has to outlive each resumption. LiveRoutineCount, IsRoutineRunning and
 * QueuedTimerCount show whether anything is left behind.
 */
#include <gtest/gtest.h>

#include <limits>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "backends/sim/SimEngine.h"
#include "engine/Component.h"
#include "engine/SceneObject.h"

using namespace CoinShell;

namespace {

using Backends::Sim::SimEngine;
using Engine::Routine;
using Engine::RoutineHandle;
using Calls = std::vector<std::string>;

// The hook lets a test run its own code in the middle of the component's destruction.
class Host : public Engine::Component {
public:
    std::function<void()> onDestroy;

protected:
    void OnDestroy() override {
        if (onDestroy) {
            onDestroy();
        }
    }
};

// The references point into the runtime owned by sim, so sim has to be declared before them.
struct Routines : ::testing::Test {
    SimEngine sim;
    Engine::SceneObject& object = sim.runtime().CreateObject("host");
    Host& host = object.AddComponent<Host>();
    Calls calls;
};

Routine Steps(Calls& calls) {
    calls.push_back("first");
    co_await Engine::WaitForNextFrame{};
    calls.push_back("second");
    co_await Engine::WaitForSeconds{1.0f};
    calls.push_back("after 1s");
}

// Ends only when stopped from outside. The counter lives in the coroutine frame, so the last "tick
// n" tells how often the routine was resumed: "tick 0" is written on start, "tick 1" after the
// first frame.
Routine Ticks(Calls& calls) {
    for (int i = 0;; ++i) {
        calls.push_back("tick " + std::to_string(i));
        co_await Engine::WaitForNextFrame{};
    }
}

// The wait is taken by value and so is kept in the coroutine frame, which keeps the pointers from
// get_if valid while the routine is suspended. A Wait holding neither timed kind leads to no
// co_await at all: "action" is then written inside StartCoroutine.
Routine Delayed(Calls& calls, Engine::Wait wait) {
    if (auto* s = std::get_if<Engine::WaitForSeconds>(&wait)) {
        co_await *s;
    } else if (auto* r = std::get_if<Engine::WaitForSecondsRealtime>(&wait)) {
        co_await *r;
    }
    calls.push_back("action");
}

TEST_F(Routines, FirstStepRunsInsideStartAndLaterStepsOnLaterFrames) {
    auto handle = host.StartCoroutine(Steps(calls));
    EXPECT_EQ(calls, (Calls{"first"}));
    EXPECT_TRUE(sim.runtime().IsRoutineRunning(handle));
    sim.Step();
    EXPECT_EQ(calls, (Calls{"first", "second"}));
    // The one-second wait began in the frame that wrote "second", so two halves complete it.
    sim.Advance(0.5);
    EXPECT_EQ(calls.size(), 2u);
    sim.Advance(0.5);
    EXPECT_EQ(calls.back(), "after 1s");
    EXPECT_FALSE(sim.runtime().IsRoutineRunning(handle));
    EXPECT_EQ(sim.runtime().LiveRoutineCount(), 0u);
}

TEST_F(Routines, RoutineThatNeverWaitsEndsInsideStart) {
    auto handle = host.StartCoroutine(Delayed(calls, {}));
    EXPECT_EQ(calls, (Calls{"action"}));
    EXPECT_FALSE(sim.runtime().IsRoutineRunning(handle));
}

// Frames of 1/60 s: the frame on which a wait started between frames resumes.
struct WaitCase {
    const char* name;
    Engine::Wait wait;
    float timeScale;
    // At 60 frames a second, 0.5 s is 30 frames and 0.1 s is 6. At time scale 2 a scaled wait of 1
    // s also takes 30. A zero or negative wait still costs one frame.
    int resumeFrame;  // 0: not within 600 frames
};

// Names the case in test output instead of dumping its bytes.
void PrintTo(const WaitCase& c, std::ostream* os) {
    *os << c.name;
}

class WaitTiming : public ::testing::TestWithParam<WaitCase> {};

TEST_P(WaitTiming, ResumesOnTheFrameTheWaitIsOver) {
    const auto& c = GetParam();
    SimEngine sim;
    auto& host = sim.runtime().CreateObject("host").AddComponent<Host>();
    sim.SetTimeScale(c.timeScale);
    Calls calls;
    host.StartCoroutine(Delayed(calls, c.wait));
    // Stays 0 if the wait never ends within the loop, which is the value the stopped-clock case
    // expects.
    int resumed = 0;
    for (int frame = 1; frame <= 600 && resumed == 0; ++frame) {
        sim.Step();
        if (!calls.empty()) {
            resumed = frame;
        }
    }
    EXPECT_EQ(resumed, c.resumeFrame);
}

INSTANTIATE_TEST_SUITE_P(
    Waits, WaitTiming,
    ::testing::Values(WaitCase{"Seconds", Engine::WaitForSeconds{0.5f}, 1, 30},
                      WaitCase{"TenthSecond", Engine::WaitForSeconds{0.1f}, 1, 6},
                      WaitCase{"ZeroSeconds", Engine::WaitForSeconds{0}, 1, 1},
                      WaitCase{"NegativeSeconds", Engine::WaitForSeconds{-1}, 1, 1},
                      WaitCase{"DoubleSpeed", Engine::WaitForSeconds{1}, 2, 30},
                      WaitCase{"StoppedClock", Engine::WaitForSeconds{0.5f}, 0, 0},
                      WaitCase{"RealtimeWithStoppedClock", Engine::WaitForSecondsRealtime{0.5f}, 0, 30},
                      WaitCase{"RealtimeAtDoubleSpeed", Engine::WaitForSecondsRealtime{0.5f}, 2, 30}),
    [](const auto& param) { return std::string(param.param.name); });

TEST_F(Routines, ScaledWaitResumesOnceTheClockRunsAgain) {
    sim.SetTimeScale(0);
    host.StartCoroutine(Delayed(calls, Engine::WaitForSeconds{0.5f}));
    // Ten seconds of frames at scale 0 add no scaled time, so the full 0.5 s is still due
    // afterwards.
    sim.Advance(10);
    EXPECT_TRUE(calls.empty());
    sim.SetTimeScale(1);
    sim.Advance(0.5);
    EXPECT_EQ(calls, (Calls{"action"}));
}

TEST_F(Routines, WaitYieldedDuringTheRoutinePhaseResumesNextFrame) {
    // The second routine starts from the first one's resumption, inside frame 1.
    auto chain = [](Host& h, Calls& c) -> Routine {
        co_await Engine::WaitForNextFrame{};
        // "tick 0" is written by this call itself; the wait that follows must not be served again
        // in the same frame, or "tick 1" would appear after one step.
        h.StartCoroutine(Ticks(c));
    };
    host.StartCoroutine(chain(host, calls));
    sim.Step();
    EXPECT_EQ(calls, (Calls{"tick 0"}));
    sim.Step();
    EXPECT_EQ(calls, (Calls{"tick 0", "tick 1"}));
}

TEST_F(Routines, StopByHandleEndsOnlyThatRoutine) {
    Calls other;
    auto handle = host.StartCoroutine(Ticks(calls));
    host.StartCoroutine(Ticks(other));
    sim.Step();
    host.StopCoroutine(handle);
    sim.StepFrames(3);
    EXPECT_EQ(calls, (Calls{"tick 0", "tick 1"}));
    // One tick on start, one from the first step and three from the later frames.
    EXPECT_EQ(other.size(), 5u);
    EXPECT_FALSE(sim.runtime().IsRoutineRunning(handle));
    host.StopCoroutine(handle);  // a second stop has no effect
    host.StopCoroutine(RoutineHandle{});
    EXPECT_EQ(sim.runtime().LiveRoutineCount(), 1u);
}

TEST_F(Routines, StoppedTimedWaitNeverResumes) {
    auto handle = host.StartCoroutine(Delayed(calls, Engine::WaitForSeconds{0.1f}));
    host.StopCoroutine(handle);
    sim.Advance(1);
    EXPECT_TRUE(calls.empty());
}

TEST_F(Routines, RoutineStoppingItselfRunsToItsNextWaitOnly) {
    // The handle exists only once StartCoroutine has returned, so the routine gets a reference to
    // this variable and waits a frame before using it. Without that first wait it would stop an
    // empty handle.
    RoutineHandle self;
    auto body = [](Host& h, RoutineHandle& me, Calls& c) -> Routine {
        co_await Engine::WaitForNextFrame{};
        // Stopping does not unwind the running step: the code goes on to its next co_await and is
        // not resumed from there.
        h.StopCoroutine(me);
        c.push_back("rest of the step");
        co_await Engine::WaitForNextFrame{};
        c.push_back("never");
    };
    self = host.StartCoroutine(body(host, self, calls));
    sim.StepFrames(3);
    EXPECT_EQ(calls, (Calls{"rest of the step"}));
    EXPECT_EQ(sim.runtime().LiveRoutineCount(), 0u);
}

// Each way of ending the host ends its routines; the action they wait to run never runs.
enum class Ending { Destroy, DestroyImmediate, DestroyObject, DeactivateObject, DeactivateParent, StopAll };

class EndingHost : public ::testing::TestWithParam<Ending> {};

const char* EndingText(Ending ending) {
    // Indexed by the enumerator's value, so the order must match Ending.
    static const char* const NAMES[] = {"Destroy",          "DestroyImmediate", "DestroyObject",
                                        "DeactivateObject", "DeactivateParent", "StopAll"};
    return NAMES[static_cast<int>(ending)];
}

void PrintTo(Ending ending, std::ostream* os) {
    *os << EndingText(ending);
}

std::string EndingName(const ::testing::TestParamInfo<Ending>& info) {
    return EndingText(info.param);
}

TEST_P(EndingHost, EndsItsRoutinesAndTheirPendingActionsNeverRun) {
    SimEngine sim;
    auto& parent = sim.runtime().CreateObject("parent");
    auto& object = sim.runtime().CreateObject("host", &parent);
    auto& host = object.AddComponent<Host>();
    Calls calls;
    host.StartCoroutine(Delayed(calls, Engine::WaitForSeconds{0.1f}));
    host.StartCoroutine(Delayed(calls, Engine::WaitForSecondsRealtime{0.1f}));
    // An empty wait lets this routine finish at once and write "action", which is why the list is
    // cleared before the ticks start.
    host.StartCoroutine(Delayed(calls, Engine::Wait{}));
    calls.clear();
    host.StartCoroutine(Ticks(calls));
    // After this step the list holds "tick 0" and "tick 1", the state each ending starts from.
    sim.Step();
    switch (GetParam()) {
        case Ending::Destroy:
            sim.runtime().Destroy(host);
            break;
        case Ending::DestroyImmediate:
            sim.runtime().DestroyImmediate(host);
            break;
        case Ending::DestroyObject:
            sim.runtime().Destroy(object);
            break;
        case Ending::DeactivateObject:
            object.SetActive(false);
            break;
        case Ending::DeactivateParent:
            parent.SetActive(false);
            break;
        case Ending::StopAll:
            host.StopAllCoroutines();
            break;
    }
    // One second is well past both 0.1 s waits, so an "action" that survived the ending would show
    // in the list.
    sim.Advance(1);
    // An ordinary destroy asked for between frames lets the next frame's routines run first.
    bool ordinary = GetParam() == Ending::Destroy || GetParam() == Ending::DestroyObject;
    EXPECT_EQ(calls, ordinary ? (Calls{"tick 0", "tick 1", "tick 2"}) : (Calls{"tick 0", "tick 1"}));
    EXPECT_EQ(sim.runtime().LiveRoutineCount(), 0u);
    if (GetParam() == Ending::DeactivateObject) {
        object.SetActive(true);
        sim.Advance(1);
        EXPECT_EQ(calls.size(), 2u);  // reactivation does not bring them back
    }
}

INSTANTIATE_TEST_SUITE_P(Endings, EndingHost,
                         ::testing::Values(Ending::Destroy, Ending::DestroyImmediate, Ending::DestroyObject,
                                           Ending::DeactivateObject, Ending::DeactivateParent,
                                           Ending::StopAll),
                         EndingName);

TEST_F(Routines, OrdinaryDestroyLetsTheFrameRoutinesRunFirst) {
    // The destroy is requested in the host's Update phase; the routine still resumes this frame.
    class Destroyer : public Engine::Component {
    public:
        // The target is gone after the first frame, but Update runs in the later ones too; the
        // weak reference then reads null and no second destroy is requested.
        Engine::WeakRef<Engine::Component> target;

    protected:
        void Update() override {
            if (auto* t = target.Get()) {
                GetRuntime().Destroy(*t);
            }
        }
    };
    host.StartCoroutine(Ticks(calls));
    object.AddComponent<Destroyer>().target = &host;
    sim.StepFrames(3);
    EXPECT_EQ(calls, (Calls{"tick 0", "tick 1"}));
}

TEST_F(Routines, RoutineDestroyingItsOwnComponentEndsAtItsNextWait) {
    auto body = [](Host& h, Calls& c) -> Routine {
        co_await Engine::WaitForNextFrame{};
        // The component is destroyed while its own routine is running, so the coroutine frame has
        // to last until the step reaches its next wait.
        h.GetRuntime().DestroyImmediate(h);
        c.push_back("after destroy");
        co_await Engine::WaitForNextFrame{};
        c.push_back("never");
    };
    host.StartCoroutine(body(host, calls));
    sim.StepFrames(3);
    EXPECT_EQ(calls, (Calls{"after destroy"}));
    EXPECT_EQ(sim.runtime().LiveRoutineCount(), 0u);
}

TEST_F(Routines, RoutineStartedInOnDestroyEndsWithTheComponent) {
    // A start during destruction still runs the first step, hence "tick 0", but the routine is
    // ended with its host and gets no second one.
    host.onDestroy = [&] { host.StartCoroutine(Ticks(calls)); };
    sim.runtime().DestroyImmediate(host);
    sim.StepFrames(2);
    EXPECT_EQ(calls, (Calls{"tick 0"}));
    EXPECT_EQ(sim.runtime().LiveRoutineCount(), 0u);
}

TEST_F(Routines, ExceptionInAStepIsLoggedAndEndsOnlyThatRoutine) {
    auto failing = [](Calls& c) -> Routine {
        c.push_back("before");
        co_await Engine::WaitForNextFrame{};
        throw std::runtime_error("step failed");
    };
    Calls other;
    host.StartCoroutine(failing(calls));
    host.StartCoroutine(Ticks(other));
    sim.StepFrames(3);
    EXPECT_EQ(calls, (Calls{"before"}));
    // One tick on start and three from the frames: the neighbour's exception cost this routine
    // nothing.
    EXPECT_EQ(other.size(), 4u);
    EXPECT_EQ(sim.log.Count("step failed"), 1u);
    EXPECT_EQ(sim.log.CountLevel(Platform::LogLevel::Exception), 1u);
    EXPECT_EQ(sim.runtime().LiveRoutineCount(), 1u);
}

TEST_F(Routines, ExceptionInTheFirstStepIsLoggedInsideStart) {
    // The unreachable co_return is what makes this lambda a coroutine. Without it the exception
    // would leave the call itself, before StartCoroutine could catch and log it.
    auto failing = []() -> Routine {
        throw std::runtime_error("first step failed");
        co_return;
    };
    auto handle = host.StartCoroutine(failing());
    EXPECT_EQ(sim.log.Count("first step failed"), 1u);
    EXPECT_FALSE(sim.runtime().IsRoutineRunning(handle));
}

TEST_F(Routines, NegativeOrNaNTimeScaleStopsTheClock) {
    // Both values are stored as 0. NaN needs its own case because every ordered comparison with it
    // is false, so a plain "less than zero" test would let it through.
    for (float scale : {-1.0f, std::numeric_limits<float>::quiet_NaN()}) {
        sim.SetTimeScale(scale);
        EXPECT_EQ(sim.runtime().TimeScale(), 0.0f);
        sim.Step();
        EXPECT_EQ(sim.runtime().DeltaTime(), 0.0);
    }
}

TEST_F(Routines, InactiveObjectRefusesToStartARoutine) {
    object.SetActive(false);
    auto handle = host.StartCoroutine(Ticks(calls));
    EXPECT_FALSE(handle);
    // Not even the first step ran: the refusal comes before the body is entered.
    EXPECT_TRUE(calls.empty());
    EXPECT_TRUE(sim.log.Has("Coroutine couldn't be started because the game object 'host' is inactive!"));
}

TEST_F(Routines, StoppedLongWaitsDoNotPileUpInTheTimerQueue) {
    std::vector<RoutineHandle> handles;
    handles.reserve(3000);
    for (int i = 0; i < 3000; ++i) {
        // The waits run from 1,000,000 to 1,002,999 seconds, far beyond the frames stepped here,
        // so only stopping can take their timers out of the queue.
        handles.push_back(
            host.StartCoroutine(Delayed(calls, Engine::WaitForSeconds{1.0e6f + static_cast<float>(i)})));
    }
    sim.Step();
    for (int i = 0; i < 2000; ++i) {
        host.StopCoroutine(handles[i]);
    }
    sim.Step();
    EXPECT_EQ(sim.runtime().QueuedTimerCount(), 1000u);
    EXPECT_EQ(sim.runtime().LiveRoutineCount(), 1000u);
    // Each frame now adds about 16,667 scaled seconds, so the longest wait is over after some 61
    // frames, within the 200 stepped.
    sim.SetTimeScale(1.0e6f);
    sim.StepFrames(200);
    EXPECT_EQ(calls.size(), 1000u);
    EXPECT_EQ(sim.runtime().QueuedTimerCount(), 0u);
}

TEST(RoutineShutdown, DestroyingTheEngineFreesWaitingRoutines) {
    auto alive = std::make_shared<int>(0);
    std::weak_ptr<int> watch = alive;
    {
        SimEngine sim;
        auto& host = sim.runtime().CreateObject("host").AddComponent<Host>();
        // The parameter is moved into the coroutine frame, which becomes the only owner of the
        // number. The weak pointer therefore expires exactly when that frame is freed.
        auto holder = [](std::shared_ptr<int> keep) -> Routine {
            co_await Engine::WaitForSeconds{100};
            (void)keep;
        };
        host.StartCoroutine(holder(std::move(alive)));
        EXPECT_FALSE(watch.expired());
    }
    EXPECT_TRUE(watch.expired());
}

}  // namespace
