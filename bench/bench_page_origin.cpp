// The check every page message and every outbound script passes: is the top frame on a trusted
// origin?
#include <benchmark/benchmark.h>

#include "engine/PageTrust.h"

using namespace CoinShell;
using Engine::PageTrust;

namespace {

void BM_AdmitsWebAddress(benchmark::State& state) {
    PageTrust trust;
    trust.SetLoaded("https://game.example/coin/index.html?date=1&boot=app", "/tmp/cache");
    const std::string shown = "https://game.example/coin/index.html?date=12/23/2026%2009:00:00&boot=app";
    for (auto _ : state) {
        benchmark::DoNotOptimize(trust.Admits(shown));
    }
}
BENCHMARK(BM_AdmitsWebAddress);

void BM_AdmitsCachedPage(benchmark::State& state) {
    PageTrust trust;
    trust.SetLoaded("file:///home/user/.cache/coin-shell/index.html", "/home/user/.cache/coin-shell");
    const std::string shown =
        "file:///home/user/.cache/coin-shell/index.html?date=12/23/2026%2009:00:00&boot=app";
    for (auto _ : state) {
        benchmark::DoNotOptimize(trust.Admits(shown));
    }
}
BENCHMARK(BM_AdmitsCachedPage);

// A configured list of origins, the top frame on the last of them.
void BM_AdmitsConfiguredOrigin(benchmark::State& state) {
    PageTrust trust;
    trust.SetConfigured({"https://www.game.example", "http://game.example", "https://cdn.game.example:8443"});
    trust.SetLoaded("https://game.example/coin/index.html", "/tmp/cache");
    const std::string shown = "https://cdn.game.example:8443/coin/index.html?a";
    for (auto _ : state) {
        benchmark::DoNotOptimize(trust.Admits(shown));
    }
}
BENCHMARK(BM_AdmitsConfiguredOrigin);

}  // namespace

BENCHMARK_MAIN();
