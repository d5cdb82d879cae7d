#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

namespace CoinShell::App {

// A file with one JSON line per page message, for tests that watch the bridge from outside:
// {"direction":"from-page"|"to-page","key":…,"value":…,"time":"2026-01-31T12:00:00.123Z"}. Each line is
// flushed as it is written, so a reader sees every message that has passed. The file starts empty with
// each run, so a wait for a message never finds one of an earlier run. Past maxBytes it is rotated as
// the log file is: renamed to FILE.1 (the one before becomes FILE.2), and a new one started; a line
// larger than maxBytes is written whole, in a file of its own. A maxBytes of 0 never rotates.
class BridgeLog {
public:
    enum class Direction { FromPage, ToPage };
    using Clock = std::chrono::system_clock;
    static constexpr std::uint64_t DEFAULT_MAX_BYTES = std::uint64_t{64} << 20;
    static constexpr unsigned FILES = 3;

    // Throws std::runtime_error when the file cannot be opened for writing.
    explicit BridgeLog(const std::filesystem::path& file, std::uint64_t maxBytes = DEFAULT_MAX_BYTES);

    void Record(Direction direction, const std::string& key, const std::string& value,
                Clock::time_point time = Clock::now());

    // The line written for one message, without its line break.
    static std::string Line(Direction direction, const std::string& key, const std::string& value,
                            Clock::time_point time);

private:
    struct Closer {
        void operator()(std::FILE* file) const { std::fclose(file); }
    };
    void Rotate();

    std::filesystem::path path_;
    std::uint64_t maxBytes_;
    std::uint64_t size_ = 0;
    std::unique_ptr<std::FILE, Closer> file_;
    bool failed_ = false;
};

}  // namespace CoinShell::App
