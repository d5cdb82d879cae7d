// The check every page message and every outbound script passes: is the top frame still on the
// page's own origin?
#include <benchmark/benchmark.h>

#include "platform/desktop/gtk/PageOrigin.h"

using Engine::Desktop::PageOrigin;

namespace {

void BM_AdmitsWebAddress(benchmark::State& state) {
    const auto origin = PageOrigin::Of("https://game.example/coin/index.html?date=1&boot=app", "/tmp/cache");
    const std::string shown = "https://game.example/coin/index.html?date=12/23/2026%2009:00:00&boot=app";
    for (auto _ : state) {
        benchmark::DoNotOptimize(origin->Admits(shown));
    }
}
BENCHMARK(BM_AdmitsWebAddress);

void BM_AdmitsCachedPage(benchmark::State& state) {
    const auto origin =
        PageOrigin::Of("file:///home/user/.cache/coin-shell/index.html", "/home/user/.cache/coin-shell");
    const std::string shown =
        "file:///home/user/.cache/coin-shell/index.html?date=12/23/2026%2009:00:00&boot=app";
    for (auto _ : state) {
        benchmark::DoNotOptimize(origin->Admits(shown));
    }
}
BENCHMARK(BM_AdmitsCachedPage);

// The first look at each new address: what a navigation costs once.
void BM_AdmitsEachNewAddress(benchmark::State& state) {
    const auto origin = PageOrigin::Of("https://game.example/coin/index.html", "/tmp/cache");
    const std::string shown[] = {"https://game.example/coin/index.html?a",
                                 "https://game.example/coin/index.html?b"};
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(origin->Admits(shown[i++ & 1]));
    }
}
BENCHMARK(BM_AdmitsEachNewAddress);

}  // namespace

BENCHMARK_MAIN();
