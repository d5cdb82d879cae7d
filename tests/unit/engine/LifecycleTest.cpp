/*
 * Checks the order in which the runtime calls component callbacks, by comparing the list of
 * strings that Recorder components append to. Awake and OnEnable run as soon as an enabled
 * component is on an active object; Start waits for a frame and comes before the component's first
 * Update. Destroy takes effect after a frame's updates, DestroyImmediate within the call itself.
 * The tests move time on by hand with sim.Step and empty the list between steps.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "Recorder.h"
#include "backends/sim/SimEngine.h"
#include "engine/SceneObject.h"

using namespace CoinShell;

namespace {

using Calls = std::vector<std::string>;
using Backends::Sim::SimEngine;
using EngineTest::Recorder;

struct Lifecycle : ::testing::Test {
    Calls calls;  // outlives the engine, whose destruction still records
    SimEngine sim;

    // The recorders of a test share one list and prefix their entries with their name, so the
    // order between components can be checked as well as the order within one.
    Recorder& Add(Engine::SceneObject& object, const std::string& name) {
        return object.AddComponent<Recorder>(name, calls);
    }
    // Hands over the entries and leaves the list empty, so each expectation covers just what
    // happened since the previous Take. Calling it and dropping the result discards setup entries.
    Calls Take() { return std::exchange(calls, {}); }
};

TEST_F(Lifecycle, ActiveObjectRunsTheWholeSequenceInOrder) {
    auto& object = sim.runtime().CreateObject("o");
    Add(object, "a");
    EXPECT_EQ(Take(), (Calls{"a.Awake", "a.OnEnable"}));
    sim.Step();
    EXPECT_EQ(Take(), (Calls{"a.Start", "a.Update"}));
    sim.Step();
    EXPECT_EQ(Take(), (Calls{"a.Update"}));
    // Focus and pause changes reach the component during these calls; no frame is needed for the
    // entries to appear.
    sim.Focus(false);
    sim.Pause(true);
    sim.Pause(false);
    sim.Focus(true);
    EXPECT_EQ(Take(), (Calls{"a.Focus(False)", "a.Pause(True)", "a.Pause(False)", "a.Focus(True)"}));
    sim.runtime().Destroy(object);
    EXPECT_EQ(Take(), Calls{});
    // The object marked by Destroy still gets its Update in this frame, and is disabled and
    // destroyed after it.
    sim.Step();
    EXPECT_EQ(Take(), (Calls{"a.Update", "a.OnDisable", "a.OnDestroy"}));
    sim.Step();
    EXPECT_EQ(Take(), Calls{});
}

TEST_F(Lifecycle, UpdatesRunInCreationOrderAndStartsBeforeAnyUpdate) {
    auto& first = sim.runtime().CreateObject("first");
    auto& second = sim.runtime().CreateObject("second");
    // Components are added in the opposite order to their objects. The expected list begins with
    // b, so it is the creation of the components that sets the order.
    Add(second, "b");
    Add(first, "a");
    Take();
    sim.Step();
    EXPECT_EQ(Take(), (Calls{"b.Start", "a.Start", "b.Update", "a.Update"}));
}

TEST_F(Lifecycle, InactiveObjectWakesOnActivationAndStartsOnlyOnce) {
    auto& parent = sim.runtime().CreateObject("parent");
    // With the parent inactive, the child's component is not even woken when it is added, and
    // neither frames nor focus changes reach it.
    parent.SetActive(false);
    auto& child = sim.runtime().CreateObject("child", &parent);
    auto& recorder = Add(child, "c");
    sim.Step();
    sim.Focus(false);
    EXPECT_EQ(Take(), Calls{});
    EXPECT_FALSE(recorder.IsActiveAndEnabled());

    parent.SetActive(true);
    EXPECT_EQ(Take(), (Calls{"c.Awake", "c.OnEnable"}));
    sim.Step();
    EXPECT_EQ(Take(), (Calls{"c.Start", "c.Update"}));

    parent.SetActive(false);
    EXPECT_EQ(Take(), (Calls{"c.OnDisable"}));
    sim.Step();
    sim.Pause(true);
    EXPECT_EQ(Take(), Calls{});

    // Waking and starting happen once in a component's life, so the second activation brings back
    // OnEnable and Update but neither Awake nor Start.
    parent.SetActive(true);
    sim.Step();
    EXPECT_EQ(Take(), (Calls{"c.OnEnable", "c.Update"}));
}

TEST_F(Lifecycle, ChildInactiveItselfStaysAsleepWhenParentActivates) {
    auto& parent = sim.runtime().CreateObject("parent");
    parent.SetActive(false);
    auto& child = sim.runtime().CreateObject("child", &parent);
    // The child's own flag counts as well as its parent's; activating the parent alone leaves the
    // component without its Awake.
    child.SetActive(false);
    Add(child, "c");
    parent.SetActive(true);
    sim.Step();
    EXPECT_EQ(Take(), Calls{});
    child.SetActive(true);
    EXPECT_EQ(Take(), (Calls{"c.Awake", "c.OnEnable"}));
}

TEST_F(Lifecycle, DisabledComponentWakesButStartsWhenEnabled) {
    auto& object = sim.runtime().CreateObject("o");
    object.SetActive(false);
    auto& recorder = Add(object, "a");
    // Activating the object wakes a disabled component, but OnEnable and Start are held back until
    // it is enabled.
    recorder.SetEnabled(false);
    object.SetActive(true);
    sim.Step();
    EXPECT_EQ(Take(), (Calls{"a.Awake"}));
    recorder.SetEnabled(true);
    sim.Step();
    EXPECT_EQ(Take(), (Calls{"a.OnEnable", "a.Start", "a.Update"}));
    recorder.SetEnabled(false);
    sim.Step();
    EXPECT_EQ(Take(), (Calls{"a.OnDisable"}));
}

TEST_F(Lifecycle, OrdinaryDestroyTakesEffectAfterTheFrameUpdates) {
    auto& first = sim.runtime().CreateObject("first");
    auto& second = sim.runtime().CreateObject("second");
    auto& a = Add(first, "a");
    auto& b = Add(second, "b");
    sim.Step();
    Take();
    // Update of a runs before that of b, so b is marked while its own Update is still to come in
    // the same frame. It stays alive and gets that Update first.
    a.onUpdate = [&] {
        sim.runtime().Destroy(b);
        EXPECT_TRUE(b.IsAlive());
    };
    sim.Step();
    EXPECT_EQ(Take(), (Calls{"a.Update", "b.Update", "b.OnDisable", "b.OnDestroy"}));
    // Destroying a component leaves its object in place; the object merely no longer finds it.
    EXPECT_EQ(second.GetComponent<Recorder>(), nullptr);
}

TEST_F(Lifecycle, DestroyImmediateRunsCallbacksAtOnce) {
    auto& object = sim.runtime().CreateObject("o");
    auto& child = sim.runtime().CreateObject("child", &object);
    Add(object, "a");
    Add(child, "c");
    sim.Step();
    Take();
    // The weak reference must turn false when the child goes together with its parent, although
    // the child itself was never named in a destroy call.
    Engine::WeakRef<Engine::SceneObject> ref(&child);
    sim.runtime().DestroyImmediate(object);
    // The parent's component finishes both its callbacks before the child's component begins.
    EXPECT_EQ(Take(), (Calls{"a.OnDisable", "a.OnDestroy", "c.OnDisable", "c.OnDestroy"}));
    EXPECT_FALSE(ref);
    EXPECT_EQ(sim.runtime().GetRootCount(), 0u);
    sim.Step();
    EXPECT_EQ(Take(), Calls{});
}

TEST_F(Lifecycle, NeverWokenComponentGetsNoDestroyCallbacks) {
    auto& object = sim.runtime().CreateObject("o");
    object.SetActive(false);
    Add(object, "a");
    sim.runtime().DestroyImmediate(object);
    EXPECT_EQ(Take(), Calls{});
}

TEST_F(Lifecycle, DestroyCallbackMayDestroyItsSiblingAtOnce) {
    auto& object = sim.runtime().CreateObject("o");
    auto& a = Add(object, "a");
    auto& b = Add(object, "b");
    // This removes b while the destruction of their object is under way. Each callback of b must
    // still be recorded exactly once, not again when the outer destruction gets to it.
    a.onDestroy = [&] { sim.runtime().DestroyImmediate(b); };
    Take();
    sim.runtime().DestroyImmediate(object);
    EXPECT_EQ(Take(), (Calls{"a.OnDisable", "a.OnDestroy", "b.OnDisable", "b.OnDestroy"}));
}

// A component made and destroyed within one frame's updates never starts, and is freed at that
// frame's end while it still waited to start: the next frame and the due time must not touch it.
TEST_F(Lifecycle, AComponentDestroyedBeforeItsStartIsForgottenByTheStartQueue) {
    auto& object = sim.runtime().CreateObject("o");
    auto& maker = Add(object, "maker");
    maker.onUpdate = [&] {
        maker.onUpdate = nullptr;
        auto& child = sim.runtime().CreateObject("child");
        // The object is marked for destruction before it has a component. The one added next is
        // still woken at once, and both go at the end of this frame.
        sim.runtime().Destroy(child);
        Add(child, "short");
    };
    Take();
    sim.Step();
    EXPECT_EQ(Take(), (Calls{"maker.Start", "maker.Update", "short.Awake", "short.OnEnable",
                             "short.OnDisable", "short.OnDestroy"}));
    EXPECT_EQ(sim.runtime().NextFrameDue(), 0.0);
    sim.Step();
    EXPECT_EQ(Take(), (Calls{"maker.Update"}));
}

TEST_F(Lifecycle, FailingCallbackIsLoggedAndTheFrameGoesOn) {
    auto& first = sim.runtime().CreateObject("first");
    auto& second = sim.runtime().CreateObject("second");
    auto& a = Add(first, "a");
    Add(second, "b");
    sim.Step();
    Take();
    a.onUpdate = [] { throw std::runtime_error("update broke"); };
    // Two frames show that a callback that throws is not switched off: it is called and logged
    // again, and b gets its Update both times.
    sim.StepFrames(2);
    EXPECT_EQ(Take(), (Calls{"a.Update", "b.Update", "a.Update", "b.Update"}));
    EXPECT_EQ(sim.log.Count("update broke"), 2u);
    EXPECT_EQ(sim.log.CountLevel(Platform::LogLevel::Exception), 2u);
}

// This does not use the fixture, whose engine would live until after the test body; here the inner
// scope ends the engine before the checks.
TEST(LifecycleShutdown, DestroyingTheEngineRunsDestroyCallbacks) {
    Calls calls;
    {
        SimEngine sim;
        sim.runtime().CreateObject("o").AddComponent<Recorder>("a", calls);
        sim.Step();
        calls.clear();
    }
    EXPECT_EQ(calls, (Calls{"a.OnDisable", "a.OnDestroy"}));
    EXPECT_EQ(Engine::Runtime::Current(), nullptr);
}

}  // namespace
