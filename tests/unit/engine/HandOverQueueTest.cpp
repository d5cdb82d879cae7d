/*
 * Checks how work posted through the runtime's Post reaches the thread that steps the simulated
 * engine. A test queues closures, from worker threads or from work already running, then calls
 * sim.Step for a frame and looks at what ran. The closures run inside Step, so the vectors and
 * counters they fill need no lock of their own.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "Recorder.h"
#include "backends/sim/SimEngine.h"
#include "engine/SceneObject.h"

using namespace CoinShell;

namespace {

using Backends::Sim::SimEngine;

TEST(HandOverQueue, PostedWorkRunsOnTheMainThreadAtTheStartOfTheNextFrame) {
    std::vector<std::string> calls;  // outlives the engine, whose destruction still records
    SimEngine sim;
    auto& recorder = sim.runtime().CreateObject("o").AddComponent<EngineTest::Recorder>("a", calls);
    sim.Step();
    calls.clear();
    recorder.onUpdate = [&] { calls.emplace_back("update done"); };

    auto main = std::this_thread::get_id();
    std::vector<std::thread::id> ranOn;
    std::thread worker([&] {
        for (int i = 0; i < 3; ++i) {
            sim.runtime().Post([&, i] {
                calls.push_back("work " + std::to_string(i));
                ranOn.push_back(std::this_thread::get_id());
            });
        }
    });
    // Joining first means all three posts are queued before the count is read; the empty list then
    // shows that Post runs nothing by itself.
    worker.join();
    EXPECT_EQ(sim.runtime().PendingPostCount(), 3u);
    EXPECT_TRUE(calls.empty());

    sim.Step();
    EXPECT_EQ(calls, (std::vector<std::string>{"work 0", "work 1", "work 2", "a.Update", "update done"}));
    EXPECT_EQ(ranOn, (std::vector<std::thread::id>{main, main, main}));
    EXPECT_EQ(sim.runtime().PendingPostCount(), 0u);
}

TEST(HandOverQueue, WorkPostedByPostedWorkWaitsForTheFollowingFrame) {
    SimEngine sim;
    int ran = 0;
    sim.runtime().Post([&] {
        ++ran;
        // A queue drained until empty would run this inner work in the same frame and make ran 2
        // after the first Step.
        sim.runtime().Post([&] { ++ran; });
    });
    sim.Step();
    EXPECT_EQ(ran, 1);
    sim.Step();
    EXPECT_EQ(ran, 2);
}

TEST(HandOverQueue, ConcurrentPostersLoseNothingAndKeepTheirOwnOrder) {
    SimEngine sim;
    constexpr int THREADS = 4;
    constexpr int EACH = 5000;
    std::vector<std::vector<int>> seen(THREADS);
    std::atomic<int> finished{0};
    std::vector<std::thread> posters;
    posters.reserve(THREADS);
    for (int t = 0; t < THREADS; ++t) {
        posters.emplace_back([&, t] {
            for (int i = 0; i < EACH; ++i) {
                sim.runtime().Post([&seen, t, i] { seen[t].push_back(i); });
            }
            ++finished;
        });
    }
    // Frames run while the posters are busy; a bounded loop, then the posters are joined.
    for (int frame = 0; frame < 100000 && finished.load() < THREADS; ++frame) {
        sim.Step();
    }
    for (auto& p : posters) {
        p.join();
    }
    // A poster can still queue work after the last frame of the loop, so one more frame after the
    // joins runs the rest before the counts are checked.
    sim.Step();
    for (int t = 0; t < THREADS; ++t) {
        ASSERT_EQ(seen[t].size(), static_cast<size_t>(EACH)) << "thread " << t;
        for (int i = 0; i < EACH; ++i) {
            ASSERT_EQ(seen[t][i], i) << "thread " << t;
        }
    }
}

TEST(HandOverQueue, FailingWorkIsLoggedAndTheRestRuns) {
    SimEngine sim;
    int ran = 0;
    // The throwing work is queued first, so ran reaches 1 only if the same frame carries on past
    // it.
    sim.runtime().Post([] { throw std::runtime_error("posted work failed"); });
    sim.runtime().Post([&] { ++ran; });
    sim.Step();
    EXPECT_EQ(ran, 1);
    EXPECT_TRUE(sim.log.Has("posted work failed"));
}

}  // namespace
