// What a durable "SetSaveData" costs against the floor of a durable save of the same bytes. The
// page's save is stored as the record SetSaveData keeps (its JSON text under "Config") and flushed;
// the floor writes the same bytes as a file's content and fsyncs it. The data differs in every iteration,
// since SQLite skips writing content that did not change. Run with
// --benchmark_enable_random_interleaving=true so that the two alternate on the same disk.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>
#include <cstdlib>

#include <cstdint>
#include <filesystem>
#include <string>

#include "backends/desktop/SqliteSettings.h"
#include "engine/Json.h"
#include "storage/Game.h"

using namespace CoinShell;

namespace {

namespace fs = std::filesystem;

struct Folder {
    fs::path path;
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;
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

// The text SetSaveData stores for a page value of the given size.
std::string Record(const std::string& value) {
    return Engine::Json::Serialize(Sorvani::MiniGame::Coin::Game::SaveData{value});
}

void BM_SetSaveDataFlush(benchmark::State& state) {
    Folder folder;
    Backends::Desktop::SqliteSettings store(folder.path);
    std::string value(static_cast<size_t>(state.range(0)), 'x');
    std::uint64_t round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Vary(value, ++round);
        const std::string record = Record(value);
        state.ResumeTiming();
        store.SetString("Config", record);
        store.Flush();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

// The floor: the same bytes written as the file's new content and fsynced.
void BM_WriteFsync(benchmark::State& state) {
    Folder folder;
    const fs::path target = folder.path / "save";
    std::string value(static_cast<size_t>(state.range(0)), 'x');
    std::uint64_t round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Vary(value, ++round);
        const std::string record = Record(value);
        state.ResumeTiming();
        const int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd < 0 || ::write(fd, record.data(), record.size()) != static_cast<ssize_t>(record.size()) ||
            ::fsync(fd) != 0 || ::close(fd) != 0) {
            state.SkipWithError("file save failed");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

// Below the floor of any save that can be torn: the bytes written over the same blocks of an open
// file, which then needs no new blocks and keeps its size, and fsynced.
void BM_OverwriteFsync(benchmark::State& state) {
    Folder folder;
    const fs::path target = folder.path / "save";
    std::string value(static_cast<size_t>(state.range(0)), 'x');
    std::uint64_t round = 0;
    const int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    for (auto _ : state) {
        state.PauseTiming();
        Vary(value, ++round);
        const std::string record = Record(value);
        state.ResumeTiming();
        if (fd < 0 || ::pwrite(fd, record.data(), record.size(), 0) != static_cast<ssize_t>(record.size()) ||
            ::fsync(fd) != 0) {
            state.SkipWithError("file save failed");
            break;
        }
    }
    if (fd >= 0) {
        ::close(fd);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

BENCHMARK(BM_SetSaveDataFlush)->Arg(100)->Arg(10 << 10)->Arg(1 << 20)->UseRealTime();
BENCHMARK(BM_WriteFsync)->Arg(100)->Arg(10 << 10)->Arg(1 << 20)->UseRealTime();
BENCHMARK(BM_OverwriteFsync)->Arg(100)->Arg(10 << 10)->Arg(1 << 20)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
