/*
 * Checks when the steps of a coroutine run: the first inside StartCoroutine, the next one frame
 * later, the last after a simulated second.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Component.h"
#include "platform/SceneObject.h"
#include "platform/sim/SimEngine.h"

namespace {

using Engine::Routine;
using Engine::Sim::SimEngine;

class Host : public Engine::Component {};

struct Fixture : ::testing::Test {
    // Must stay the first member: object and host are references to things made through it, and
    // members are initialized in order of declaration.
    SimEngine sim;
    Engine::SceneObject& object = sim.runtime().CreateObject("host");
    Host& host = object.AddComponent<Host>();
    std::vector<std::string> calls;
};

// Holds the vector by reference across its waits, so the vector must outlive the routine.
Routine Steps(std::vector<std::string>& calls) {
    calls.push_back("first");
    co_await Engine::WaitForNextFrame{};
    calls.push_back("second");
    co_await Engine::WaitForSeconds{1.0f};
    calls.push_back("after 1s");
}

TEST_F(Fixture, FirstStepRunsInsideStartAndLaterStepsOnLaterFrames) {
    host.StartCoroutine(Steps(calls));
    EXPECT_EQ(calls, (std::vector<std::string>{"first"}));
    sim.Step();
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "second"}));
    // Two halves add up to exactly 1, so the wait ends on the second advance and not before.
    sim.Advance(0.5);
    EXPECT_EQ(calls.size(), 2u);
    sim.Advance(0.5);
    EXPECT_EQ(calls.back(), "after 1s");
    EXPECT_EQ(sim.runtime().LiveRoutineCount(), 0u);
}

}  // namespace
