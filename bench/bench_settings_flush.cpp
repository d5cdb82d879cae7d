// One flush of the stored settings with a changed value of 1 KiB and 1 MiB, beside the plain way to
// save a file safely: write a temporary file, fsync it and rename it over the old one. The data
// differs in every iteration, since SQLite skips writing content that did not change.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "platform/desktop/SqliteSettings.h"

namespace {

namespace fs = std::filesystem;

struct Folder {
    fs::path path;
    Folder() {
        std::string pattern = (fs::temp_directory_path() / "coin-bench-XXXXXX").string();
        path = mkdtemp(pattern.data());
    }
    ~Folder() { fs::remove_all(path); }
};

// Rewrites every byte so that no page of the value is unchanged.
void Vary(std::string& value, std::uint64_t round) {
    for (size_t i = 0; i < value.size(); ++i) {
        value[i] = static_cast<char>('a' + (i * 7 + round) % 26);
    }
}

void BM_SettingsFlush(benchmark::State& state) {
    Folder folder;
    Engine::Desktop::SqliteSettings store(folder.path);
    std::string value(static_cast<size_t>(state.range(0)), 'x');
    std::uint64_t round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Vary(value, ++round);
        state.ResumeTiming();
        store.SetString("Config", value);
        store.Flush();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

void BM_WriteFsyncRename(benchmark::State& state) {
    Folder folder;
    fs::path target = folder.path / "config", temporary = folder.path / "config.tmp";
    std::string value(static_cast<size_t>(state.range(0)), 'x');
    std::uint64_t round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Vary(value, ++round);
        state.ResumeTiming();
        int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd < 0 || ::write(fd, value.data(), value.size()) != static_cast<ssize_t>(value.size()) ||
            ::fsync(fd) != 0 || ::close(fd) != 0 || ::rename(temporary.c_str(), target.c_str()) != 0) {
            state.SkipWithError("file save failed");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

BENCHMARK(BM_SettingsFlush)->Arg(1 << 10)->Arg(1 << 20)->UseRealTime();
BENCHMARK(BM_WriteFsyncRename)->Arg(1 << 10)->Arg(1 << 20)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
