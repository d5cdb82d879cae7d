// One engine frame with routines waiting on seconds that are not yet due, and with many components.
#include <benchmark/benchmark.h>

#include "backends/sim/SimEngine.h"
#include "engine/Component.h"
#include "engine/SceneObject.h"

using namespace CoinShell;

namespace {

class Idle : public Engine::Component {};

Engine::Routine WaitLong() {
    co_await Engine::WaitForSeconds{1.0e9f};
}

void BM_FrameWithWaitingRoutines(benchmark::State& state) {
    Backends::Sim::SimEngine sim;
    auto& object = sim.runtime().CreateObject("host");
    auto& host = object.AddComponent<Idle>();
    for (int64_t i = 0; i < state.range(0); ++i) {
        host.StartCoroutine(WaitLong());
    }
    sim.Step();  // the waits move from this frame's staging into the timer queue
    for (auto _ : state) {
        sim.Step();
    }
    state.counters["waiting"] = static_cast<double>(sim.runtime().LiveRoutineCount());
}
BENCHMARK(BM_FrameWithWaitingRoutines)->Arg(0)->Arg(1000)->Arg(100000);

void BM_FrameWithComponents(benchmark::State& state) {
    Backends::Sim::SimEngine sim;
    for (int64_t i = 0; i < state.range(0); ++i) {
        sim.runtime().CreateObject("o").AddComponent<Idle>();
    }
    sim.Step();
    for (auto _ : state) {
        sim.Step();
    }
}
BENCHMARK(BM_FrameWithComponents)->Arg(1000);

}  // namespace

BENCHMARK_MAIN();
