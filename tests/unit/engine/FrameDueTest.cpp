/*
 * Checks when the engine says its next frame is due, which may be now, after some seconds, or not
 * at all. Each case builds a new scene, steps it until nothing is due, applies one action and
 * reads NextFrameDue(). The actions cover posted work, component starts, update cadences and waits
 * on the game and real clocks. Further tests check that running the frames clears what was due,
 * and that cadence does not decide which frames call Update.
 */
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

#include "backends/sim/SimEngine.h"
#include "engine/Component.h"
#include "engine/SceneObject.h"

using namespace CoinShell;

namespace {

using Backends::Sim::SimEngine;
using Engine::Component;
using Engine::Routine;
using Engine::Runtime;
using Engine::SceneObject;

// No Update of its own: it needs no frames.
class Still : public Component {};

// An Update with work on every frame.
class Animated : public Component {
public:
    int updates = 0;

private:
    void Update() override { ++updates; }
};

// An Update that only reacts to what events change.
class Reacting : public Component {
public:
    int updates = 0;

protected:
    // Set on waking, before the first Update, so this component does not keep frames coming once
    // it has started.
    void Awake() override { SetUpdateCadence(Engine::UpdateCadence::OnChange); }

private:
    void Update() override { ++updates; }
};

// Engine::Wait holds one of several wait types, while co_await needs the concrete one, so each is
// unpacked here. Whatever is neither of the two timed waits becomes a wait for the next frame.
Routine Wait(Engine::Wait wait) {
    if (auto* scaled = std::get_if<Engine::WaitForSeconds>(&wait)) {
        co_await *scaled;
    } else if (auto* real = std::get_if<Engine::WaitForSecondsRealtime>(&wait)) {
        co_await *real;
    } else {
        co_await Engine::WaitForNextFrame{};
    }
}

// The members are initialised in order: the engine, then an object in it, then a component on that
// object. The host is a Still, so the scene itself asks for no frames.
struct Scene {
    SimEngine sim;
    SceneObject& object = sim.runtime().CreateObject("host");
    Still& host = object.AddComponent<Still>();
    Runtime& runtime() { return sim.runtime(); }
};

struct Case {
    const char* name;
    std::function<void(Scene&)> act;
    // No value means that nothing is due however long one waits, which is different from 0.
    std::optional<double> due;  // seconds after the last frame; 0 is now
};

// Each case starts from a scene whose starts are done and which has nothing due.
TEST(FrameDue, WhatMakesTheNextFrameDueAndWhen) {
    const Case cases[] = {
        {"nothing waits", [](Scene&) {}, std::nullopt},
        {"posted work", [](Scene& s) { s.runtime().Post([] {}); }, 0.0},
        {"a component waiting to start", [](Scene& s) { s.object.AddComponent<Still>(); }, 0.0},
        {"a component on an inactive object does not start",
         [](Scene& s) {
             // Deactivated before the component is added, so the component never waits for a start
             // that would need a frame.
             auto& hidden = s.runtime().CreateObject("hidden");
             hidden.SetActive(false);
             hidden.AddComponent<Still>();
         },
         std::nullopt},
        {"a routine waiting for the next frame",
         [](Scene& s) { s.host.StartCoroutine(Wait(Engine::WaitForNextFrame{})); }, 0.0},
        {"a component whose Update runs every frame",
         [](Scene& s) {
             s.object.AddComponent<Animated>();
             // Two frames get the start out of the way, leaving the update cadence as the only
             // possible reason for a frame.
             s.sim.StepFrames(2);
         },
         0.0},
        {"a component whose Update reacts to changes",
         [](Scene& s) {
             s.object.AddComponent<Reacting>();
             s.sim.StepFrames(2);
         },
         std::nullopt},
        {"an every-frame component that is disabled",
         [](Scene& s) {
             s.object.AddComponent<Animated>().SetEnabled(false);
             s.sim.StepFrames(2);
         },
         std::nullopt},
        {"a frame asked for", [](Scene& s) { s.runtime().RequestFrame(); }, 0.0},
        {"a pending destroy", [](Scene& s) { s.runtime().Destroy(s.host); }, 0.0},
        {"a wait in game time at time scale 0.5 takes twice as long",
         [](Scene& s) {
             // Two seconds of game time at half speed take 2.0 / 0.5 = 4.0 real seconds, and due
             // times are given in real seconds.
             s.sim.SetTimeScale(0.5f);
             s.host.StartCoroutine(Wait(Engine::WaitForSeconds{2.0f}));
         },
         4.0},
        {"a wait in game time while the time scale is 0",
         [](Scene& s) {
             // The game clock stands still, so no real time can be named at which this wait would
             // end.
             s.sim.SetTimeScale(0);
             s.host.StartCoroutine(Wait(Engine::WaitForSeconds{2.0f}));
         },
         std::nullopt},
        {"a wait in real time whatever the time scale",
         [](Scene& s) {
             s.sim.SetTimeScale(0);
             s.host.StartCoroutine(Wait(Engine::WaitForSecondsRealtime{3.0f}));
         },
         3.0},
        {"the earliest of both clocks",
         [](Scene& s) {
             // At normal speed the game wait ends after 2 seconds and the real one after 5, so the
             // smaller value wins.
             s.host.StartCoroutine(Wait(Engine::WaitForSecondsRealtime{5.0f}));
             s.host.StartCoroutine(Wait(Engine::WaitForSeconds{2.0f}));
         },
         2.0},
        {"the part of a wait that is left",
         [](Scene& s) {
             s.host.StartCoroutine(Wait(Engine::WaitForSeconds{2.0f}));
             s.sim.Step(0.5);
         },
         1.5},
        {"the time scale set since the wait began",
         [](Scene& s) {
             // One of the two seconds has passed when the scale becomes 4; the second that is left
             // takes 1.0 / 4 = 0.25.
             s.host.StartCoroutine(Wait(Engine::WaitForSeconds{2.0f}));
             s.sim.Step(1.0);
             s.sim.SetTimeScale(4);
         },
         0.25},
        {"a stopped routine, its wait queued",
         [](Scene& s) {
             auto handle = s.host.StartCoroutine(Wait(Engine::WaitForSeconds{2.0f}));
             // The step lets the engine take up the wait before the routine is stopped. The next
             // case stops without a step, and in both the abandoned wait must not make a frame
             // due.
             s.sim.Step();
             s.host.StopCoroutine(handle);
         },
         std::nullopt},
        {"a stopped routine, its wait yielded since the last frame",
         [](Scene& s) {
             s.host.StopCoroutine(s.host.StartCoroutine(Wait(Engine::WaitForSecondsRealtime{2.0f})));
         },
         std::nullopt},
        {"the frame after a routine resumed, so that Update sees what it changed",
         [](Scene& s) {
             s.host.StartCoroutine(Wait(Engine::WaitForSeconds{1.0f}));
             // This step ends the wait and resumes the routine, and one more frame is then due at
             // once.
             s.sim.Step(1.0);
         },
         0.0},
    };
    for (const auto& c : cases) {
        Scene scene;
        scene.sim.StepFrames(2);
        // Guards the baseline: a frame already due here would be mistaken for the effect of the
        // action.
        ASSERT_EQ(scene.runtime().NextFrameDue(), std::nullopt) << c.name << ": the settled scene";
        c.act(scene);
        const auto due = scene.runtime().NextFrameDue();
        // Whether there is a due time at all is compared first, so the expected value exists when
        // it is read below.
        ASSERT_EQ(due.has_value(), c.due.has_value()) << c.name;
        if (due) {
            EXPECT_NEAR(*due, *c.due, 1e-6) << c.name;
        }
    }
}

// What made a frame due is done once the frame (and the one after it, for what it changed) ran.
TEST(FrameDue, AFrameThatRanTheWorkLeavesNothingDue) {
    const std::function<void(Scene&)> acts[] = {
        [](Scene& s) { s.runtime().Post([] {}); },
        [](Scene& s) { s.runtime().RequestFrame(); },
        [](Scene& s) { s.runtime().SendApplicationFocus(false); },
        [](Scene& s) { s.object.AddComponent<Reacting>(); },
        [](Scene& s) { s.host.StartCoroutine(Wait(Engine::WaitForNextFrame{})); },
        [](Scene& s) { s.runtime().Destroy(s.host); },
    };
    for (size_t i = 0; i < std::size(acts); ++i) {
        Scene scene;
        scene.sim.StepFrames(2);
        acts[i](scene);
        // An empty result does not equal 0.0, so this also fails if the action made nothing due.
        ASSERT_EQ(scene.runtime().NextFrameDue(), 0.0) << i;
        scene.sim.StepFrames(2);
        EXPECT_EQ(scene.runtime().NextFrameDue(), std::nullopt) << i;
    }
}

// The cadence changes whether frames keep coming, not which frames run Update.
TEST(FrameDue, AReactingComponentIsUpdatedOnEveryFrameThatRuns) {
    Scene scene;
    auto& reacting = scene.object.AddComponent<Reacting>();
    auto& animated = scene.object.AddComponent<Animated>();
    scene.sim.StepFrames(5);
    // The count equals the frames stepped, so Update also runs on the frame in which the component
    // starts. The every-frame component beside it keeps the same count.
    EXPECT_EQ(reacting.updates, 5);
    EXPECT_EQ(animated.updates, 5);
}

}  // namespace
