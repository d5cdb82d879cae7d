#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>
#include <csignal>
#include <ctime>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "TempFolder.h"
#include "backends/desktop/SqliteSettings.h"
#include "backends/sim/SimEngine.h"

using namespace CoinShell;

namespace {

using Backends::Desktop::SqliteSettings;

constexpr int ROUNDS = 200;

// The value of generation n: its number, then a body that grows with n and depends on n in every
// byte, so a torn or mixed value never equals any generation's value.
std::string Generation(std::uint64_t n) {
    std::string value = std::to_string(n) + ":";
    size_t length = 64 + 97 * n;
    std::uint64_t x = n * 0x9E3779B97F4A7C15ull + 1;
    while (value.size() < length) {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        value.push_back(static_cast<char>('a' + x % 26));
    }
    return value;
}

std::uint64_t GenerationOf(const std::optional<std::string>& value) {
    return value ? std::stoull(value->substr(0, value->find(':'))) : 0;
}

// Writes one number to the pipe; the parent learns from it which generation is being flushed.
void Report(int fd, std::uint64_t word) {
    if (::write(fd, &word, sizeof word) != static_cast<ssize_t>(sizeof word)) {
        _exit(4);
    }
}

// The child: continue from what is stored and flush ever-larger values until killed.
[[noreturn]] void Writer(const std::filesystem::path& folder, int fd) {
    try {
        SqliteSettings store(folder);
        for (std::uint64_t n = GenerationOf(store.GetString("Config")) + 1;; ++n) {
            store.SetString("Config", Generation(n));
            Report(fd, n << 1);
            store.Flush();
            Report(fd, n << 1 | 1);
        }
    } catch (...) {
        _exit(3);
    }
}

TEST(SqliteCrashTest, AKilledWriterLeavesTheLastOrTheFlushingValue) {
    Backends::Sim::SimEngine sim;
    TempFolder folder;
    std::mt19937 random(20261223);
    std::uniform_int_distribution<long> delayUs(0, 40000);
    std::uint64_t stored = 0;
    int midFlushKills = 0;

    // Where the processor is emulated, fewer kills land inside a flush (16 of 200 in one run), since
    // the flush's system calls run natively: such a machine runs more rounds, up to four times as
    // many, until enough of them have.
    for (int round = 0; round < ROUNDS || (midFlushKills <= ROUNDS / 10 && round < 4 * ROUNDS); ++round) {
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(fds[0]);
            Writer(folder.Path(), fds[1]);
        }
        ::close(fds[1]);
        // Each round lets the writer finish one flush before the kill can come, so the rounds make
        // progress however slowly an instrumented or loaded machine opens and flushes.
        std::uint64_t started = 0, done = 0, word = 0;
        while (!done && ::read(fds[0], &word, sizeof word) == static_cast<ssize_t>(sizeof word)) {
            (word & 1 ? done : started) = word >> 1;
        }
        timespec pause{0, delayUs(random) * 1000};
        ::nanosleep(&pause, nullptr);
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);

        while (::read(fds[0], &word, sizeof word) == static_cast<ssize_t>(sizeof word)) {
            (word & 1 ? done : started) = word >> 1;
        }
        ::close(fds[0]);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the writer stopped by itself, status " << status;

        SqliteSettings reopened(folder.Path());
        auto value = reopened.GetString("Config");
        std::uint64_t n = GenerationOf(value);
        ASSERT_TRUE(n == 0 ? !value : *value == Generation(n)) << "round " << round << ": a torn value";
        std::uint64_t lastFlushed = done ? done : stored;
        if (started > lastFlushed) {
            ++midFlushKills;
            ASSERT_TRUE(n == lastFlushed || n == started)
                << "round " << round << ": read " << n << ", flushed " << lastFlushed << ", flushing "
                << started;
        } else {
            ASSERT_EQ(n, lastFlushed) << "round " << round;
        }
        ASSERT_TRUE(sim.log.Entries().empty()) << sim.log.Entries()[0].text;
        stored = n;
    }
    // About half the kills land inside a flush (the rest while a value is built); without such
    // kills the test would show nothing. Instrumented builds flush slower, so the floor is low.
    // Every round finished at least one flush, and the kills also land after further ones.
    EXPECT_GT(midFlushKills, ROUNDS / 10);
    EXPECT_GT(stored, static_cast<std::uint64_t>(ROUNDS));
}

}  // namespace
