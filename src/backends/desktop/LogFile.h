#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace CoinShell::Backends::Desktop {

// How far a log file may grow: past maxBytes it is renamed to "<name>.1" (the one before becomes
// "<name>.2", and so on) and a new file is started, so at most `files` files are kept, the current one
// included. A maxBytes of 0 never rotates.
struct LogFileLimits {
    static constexpr std::uint64_t DEFAULT_MAX_BYTES = 10 * 1024 * 1024;
    static constexpr unsigned DEFAULT_FILES = 3;

    std::uint64_t maxBytes = DEFAULT_MAX_BYTES;
    unsigned files = DEFAULT_FILES;
};

// A log file opened for appending that rotates by size. It is rotated only between lines, and a single
// line longer than the limit is still written whole, into a file of its own. Only a regular file is
// rotated: a terminal, pipe or device given as the log file is written without limit.
class LogFile {
public:
    // Throws std::runtime_error when the file cannot be opened for appending.
    LogFile(std::string path, LogFileLimits limits);
    ~LogFile();
    LogFile(const LogFile&) = delete;
    LogFile& operator=(const LogFile&) = delete;

    // Appends whole lines, each ending in a newline.
    void Write(std::string_view lines);

    const std::string& Path() const { return path_; }

private:
    void Append(std::string_view bytes);
    void Rotate();
    bool Open();

    std::string path_;
    LogFileLimits limits_;
    int fd_ = -1;
    std::uint64_t size_ = 0;
};

}  // namespace CoinShell::Backends::Desktop
