/*
 * Writes time-stamped log lines to standard error and, if one was named, to a log file. Lines
 * gather in pending_ under mutex_, and one flush sends the whole batch to both places. With
 * buffering on, Info lines may wait, while a more severe line flushes at once and takes the
 * waiting ones with it in order.
 */
#include "platform/desktop/DesktopLog.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <iostream>
#include <stdexcept>

namespace Engine::Desktop {

DesktopLog::DesktopLog(const std::optional<std::string>& logFile) {
    if (logFile) {
        file_.open(*logFile, std::ios::app);
        if (!file_) {
            throw std::runtime_error("cannot open the log file " + *logFile);
        }
    }
}

std::string DesktopLog::FormatLine(LogLevel level, std::string_view text) {
    const auto now = std::chrono::system_clock::now();
    // The remainder is the part within the second: 7 ms prints as ".007Z".
    const auto millis =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char stamp[40];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%S", &utc);
    char fraction[8];
    std::snprintf(fraction, sizeof fraction, ".%03dZ", static_cast<int>(millis));
    std::string line = std::string(stamp) + fraction + " " + std::string(Log::LevelName(level)) + ": ";
    line.append(text);
    return line;
}

DesktopLog::~DesktopLog() {
    // Buffered Info lines would otherwise be lost at shutdown.
    Flush();
}

void DesktopLog::Write(LogLevel level, std::string_view text) {
    // Formatted before locking to keep the lock short, so lines from different threads may land
    // slightly out of time order.
    std::string line = FormatLine(level, text);
    line.push_back('\n');
    std::lock_guard lock(mutex_);
    pending_ += line;
    if (!buffered_ || level != LogLevel::Info || pending_.size() > MAX_BUFFERED_BYTES) {
        FlushLocked();
    }
}

void DesktopLog::SetBuffered(bool buffered) {
    std::lock_guard lock(mutex_);
    buffered_ = buffered;
    if (!buffered) {
        FlushLocked();
    }
}

void DesktopLog::Flush() {
    std::lock_guard lock(mutex_);
    FlushLocked();
}

// The caller must hold mutex_, as this takes no lock itself.
void DesktopLog::FlushLocked() {
    if (pending_.empty()) {
        return;
    }
    // One write for everything waiting: standard error is unbuffered.
    std::cerr.write(pending_.data(), static_cast<std::streamsize>(pending_.size()));
    if (file_.is_open()) {
        file_.write(pending_.data(), static_cast<std::streamsize>(pending_.size()));
        file_.flush();
    }
    pending_.clear();
}

}  // namespace Engine::Desktop
