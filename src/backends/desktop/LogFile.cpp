#include "backends/desktop/LogFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <stdexcept>
#include <string_view>

namespace CoinShell::Backends::Desktop {

namespace {

std::string Numbered(const std::string& path, unsigned number) {
    return number == 0 ? path : path + "." + std::to_string(number);
}

void Report(std::string_view what) {
    // Standard error is the log's other output, and the only one left when the file fails.
    std::string line = "warning: ";
    line.append(what).push_back('\n');
    [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, line.data(), line.size());
}

}  // namespace

LogFile::LogFile(std::string path, LogFileLimits limits) : path_(std::move(path)), limits_(limits) {
    if (limits_.files == 0) {
        limits_.files = 1;
    }
    if (!Open()) {
        throw std::runtime_error("cannot open the log file " + path_);
    }
}

LogFile::~LogFile() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

bool LogFile::Open() {
    size_ = 0;
    fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
    if (fd_ < 0) {
        return false;
    }
    struct stat info {};
    if (::fstat(fd_, &info) == 0 && !S_ISREG(info.st_mode)) {
        // A terminal, a pipe or a device (such as /dev/stderr) has no size to keep, and renaming
        // its name would move a system file: such a log is never rotated.
        limits_.maxBytes = 0;
    }
    size_ = S_ISREG(info.st_mode) ? static_cast<std::uint64_t>(info.st_size) : 0;
    return true;
}

void LogFile::Write(std::string_view lines) {
    while (!lines.empty()) {
        if (limits_.maxBytes == 0 || size_ + lines.size() <= limits_.maxBytes) {
            Append(lines);
            return;
        }
        // Whole lines that still fit go into this file; the rest starts the next one.
        const std::uint64_t room = size_ < limits_.maxBytes ? limits_.maxBytes - size_ : 0;
        const std::size_t lastFitting =
            room == 0 ? std::string_view::npos : lines.rfind('\n', static_cast<std::size_t>(room - 1));
        std::size_t take = lastFitting == std::string_view::npos ? 0 : lastFitting + 1;
        if (take == 0 && size_ == 0) {
            // A line longer than a whole file is written whole, in a file of its own.
            const std::size_t end = lines.find('\n');
            take = end == std::string_view::npos ? lines.size() : end + 1;
        }
        Append(lines.substr(0, take));
        lines.remove_prefix(take);
        if (!lines.empty()) {
            Rotate();
            if (size_ != 0) {
                // The old file could not be moved away: it grows rather than losing lines.
                Append(lines);
                return;
            }
        }
    }
}

void LogFile::Append(std::string_view bytes) {
    if (fd_ < 0) {
        return;
    }
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd_, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            Report("cannot write the log file " + path_);
            return;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
        size_ += static_cast<std::uint64_t>(written);
    }
}

void LogFile::Rotate() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    // The oldest file is replaced by the one after it; with a single file the log starts afresh.
    if (limits_.files == 1) {
        ::unlink(path_.c_str());
    }
    for (unsigned number = limits_.files - 1; number > 0; --number) {
        const std::string from = Numbered(path_, number - 1);
        if (::rename(from.c_str(), Numbered(path_, number).c_str()) != 0 && errno != ENOENT) {
            Report("cannot rotate the log file " + from);
        }
    }
    if (!Open()) {
        Report("cannot open the log file " + path_ + " again after rotating it");
    }
}

}  // namespace CoinShell::Backends::Desktop
