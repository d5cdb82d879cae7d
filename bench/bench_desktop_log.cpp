// What an information line costs the thread that logs it, in the desktop log as the shell runs it
// (buffered, the writer thread taking the lines once a frame), for a line of a small page message.
// Standard error goes to /dev/null and the log file to a temporary folder for the run.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "QuietRun.h"
#include "backends/desktop/DesktopLog.h"

using namespace CoinShell;

namespace {

void BM_BufferedInformationLine(benchmark::State& state) {
    QuietRun run("coin-bench-log");
    const std::string line = "OnWebContentMessage: GameStatus BenchStatus7 " +
                             std::string(static_cast<size_t>(state.range(0)), 's');
    Backends::Desktop::DesktopLog log((run.folder / "log.txt").string(), {0, 1});
    log.SetBuffered(true);
    std::size_t n = 0;
    for (auto _ : state) {
        log.Write(Platform::LogLevel::Info, line);
        // The shell hands the lines over once a frame; a frame holds a few hundred at most.
        if (++n % 256 == 0) {
            log.FlushSoon();
        }
    }
    log.Flush();
}

}  // namespace

BENCHMARK(BM_BufferedInformationLine)->Arg(16)->Arg(1000);

BENCHMARK_MAIN();
