#include "backends/desktop/DesktopLog.h"

#include <pthread.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>

namespace CoinShell::Backends::Desktop {

namespace {

// Past this many waiting bytes the writer is woken whatever the frame, so the queue rarely fills.
constexpr std::size_t HAND_OVER_BYTES = 256 * 1024;
// A turn of the writer that takes less text than this keeps buffers of at most this size.
constexpr std::size_t QUIET_TURN_BYTES = 64 * 1024;
// What an entry costs the queue beyond its text.
constexpr std::size_t ENTRY_BYTES = 64;
// The most entries whose room is kept from one turn of the writer to the next.
constexpr std::size_t SPARE_ENTRIES = 4096;
// A queued line is written after at most this long even when no frame hands it over, as the shell
// runs no frames while nothing is due and another thread's line comes with none.
constexpr std::chrono::milliseconds UNHANDED_LINE_WAIT{250};

void WriteAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return;
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
}

}  // namespace

DesktopLog::DesktopLog(const std::optional<std::string>& logFile, LogFileLimits limits,
                       std::size_t queueBytes)
    : queueBytes_(queueBytes) {
    if (logFile) {
        file_ = std::make_unique<LogFile>(*logFile, limits);
    }
    writer_ = std::thread([this] { WriterLoop(); });
}

DesktopLog::~DesktopLog() {
    {
        std::lock_guard lock(queueMutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    writer_.join();
    Flush();
}

void DesktopLog::AppendLine(std::string& out, Platform::LogLevel level,
                            std::chrono::system_clock::time_point time, std::string_view text,
                            StampCache& cache) {
    const auto sinceEpoch =
        std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count();
    const std::int64_t second = sinceEpoch / 1000;
    if (second != cache.second) {
        const std::time_t seconds = static_cast<std::time_t>(second);
        std::tm utc{};
        gmtime_r(&seconds, &utc);
        std::strftime(cache.text, sizeof cache.text, "%Y-%m-%dT%H:%M:%S", &utc);
        cache.second = second;
    }
    const int millis = static_cast<int>(sinceEpoch % 1000);
    const char fraction[] = {'.',
                             static_cast<char>('0' + millis / 100),
                             static_cast<char>('0' + millis / 10 % 10),
                             static_cast<char>('0' + millis % 10),
                             'Z',
                             ' '};
    out.append(cache.text).append(fraction, sizeof fraction);
    out.append(Engine::Log::LevelName(level)).append(": ");
    Engine::Log::AppendEscaped(out, text);
    out.push_back('\n');
}

std::string DesktopLog::FormatLine(Platform::LogLevel level, std::string_view text) {
    StampCache cache;
    std::string line;
    AppendLine(line, level, std::chrono::system_clock::now(), text, cache);
    line.pop_back();
    return line;
}

void DesktopLog::Write(Platform::LogLevel level, std::string_view text) {
    const auto now = std::chrono::system_clock::now();
    if (Enqueue(level, now, std::span(&text, 1))) {
        return;
    }
    std::lock_guard out(output_);
    DrainLocked(&level, now, text);
}

void DesktopLog::WriteJoined(Platform::LogLevel level, std::span<const std::string_view> pieces) {
    const auto now = std::chrono::system_clock::now();
    if (Enqueue(level, now, pieces)) {
        return;
    }
    std::string text;
    for (std::string_view piece : pieces) {
        text.append(piece);
    }
    std::lock_guard out(output_);
    DrainLocked(&level, now, text);
}

bool DesktopLog::Enqueue(Platform::LogLevel level, std::chrono::system_clock::time_point time,
                         std::span<const std::string_view> pieces) {
    if (level != Platform::LogLevel::Info) {
        return false;
    }
    std::size_t length = 0;
    for (std::string_view piece : pieces) {
        length += piece.size();
    }
    std::unique_lock lock(queueMutex_);
    if (!buffered_) {
        return false;
    }
    const std::size_t bytes = length + ENTRY_BYTES;
    if (queuedBytes_ + bytes > queueBytes_ && !queue_.empty()) {
        handOver_ = true;
        wake_.notify_one();
        room_.wait(lock, [&] { return queue_.empty() || queuedBytes_ + bytes <= queueBytes_; });
    }
    if (queue_.empty()) {
        // The writer starts the wait after which it takes the line without a hand-over.
        wake_.notify_one();
    }
    queue_.push_back(Entry{level, time, queueText_.size(), length});
    for (std::string_view piece : pieces) {
        queueText_.append(piece);
    }
    queuedBytes_ += bytes;
    if (queuedBytes_ >= HAND_OVER_BYTES && !handOver_) {
        handOver_ = true;
        wake_.notify_one();
    }
    return true;
}

void DesktopLog::SetBuffered(bool buffered) {
    {
        std::lock_guard lock(queueMutex_);
        buffered_ = buffered;
    }
    if (!buffered) {
        Flush();
    }
}

void DesktopLog::Flush() {
    std::lock_guard out(output_);
    DrainLocked(nullptr, {}, {});
}

void DesktopLog::FlushSoon() {
    std::lock_guard lock(queueMutex_);
    if (!queue_.empty() && !handOver_) {
        handOver_ = true;
        wake_.notify_one();
    }
}

void DesktopLog::WriterLoop() {
    // Named apart from the main thread, so that a profile or a thread list tells them apart.
    pthread_setname_np(pthread_self(), "coin-log");
    for (;;) {
        {
            std::unique_lock lock(queueMutex_);
            wake_.wait(lock, [&] { return handOver_ || stopping_ || !queue_.empty(); });
            if (!handOver_ && !stopping_) {
                wake_.wait_for(lock, UNHANDED_LINE_WAIT, [&] { return handOver_ || stopping_; });
            }
            if (stopping_) {
                return;
            }
        }
        std::lock_guard out(output_);
        DrainLocked(nullptr, {}, {});
    }
}

void DesktopLog::DrainLocked(const Platform::LogLevel* level, std::chrono::system_clock::time_point time,
                             std::string_view text) {
    // The queue gets the emptied buffers of the last turn back, so it seldom grows again.
    {
        std::lock_guard lock(queueMutex_);
        spare_.swap(queue_);
        spareText_.swap(queueText_);
        queuedBytes_ = 0;
        handOver_ = false;
    }
    room_.notify_all();
    lines_.clear();
    for (const Entry& entry : spare_) {
        AddLine(entry.level, entry.time, std::string_view(spareText_).substr(entry.offset, entry.length));
        // Written in pieces, so that formatting a full queue does not need a second buffer as large.
        if (lines_.size() >= HAND_OVER_BYTES) {
            WriteOut(lines_);
            lines_.clear();
        }
    }
    if (level) {
        AddLine(*level, time, text);
    }
    WriteOut(lines_);
    const std::size_t taken = spareText_.size();
    spare_.clear();
    spareText_.clear();
    // A burst must not keep its buffers for the rest of the run: the first turn that takes little
    // after it lets them go.
    const std::size_t kept = taken < QUIET_TURN_BYTES ? QUIET_TURN_BYTES : HAND_OVER_BYTES * 4;
    if (lines_.capacity() > kept) {
        std::string().swap(lines_);
    }
    if (spareText_.capacity() > kept) {
        std::string().swap(spareText_);
    }
    if (spare_.capacity() > SPARE_ENTRIES) {
        std::vector<Entry>().swap(spare_);
    }
}

void DesktopLog::SetStderrLevel(Platform::LogLevel level) {
    std::lock_guard out(output_);
    stderrLevel_ = level;
}

void DesktopLog::AddLine(Platform::LogLevel level, std::chrono::system_clock::time_point time,
                         std::string_view text) {
    const std::size_t from = lines_.size();
    AppendLine(lines_, level, time, text, stamp_);
    if (stderrLevel_ != Platform::LogLevel::Info && level >= stderrLevel_) {
        errLines_.append(lines_, from, std::string::npos);
    }
}

void DesktopLog::WriteOut(const std::string& lines) {
    if (lines.empty()) {
        return;
    }
    // One write for everything taken: standard error is unbuffered.
    const std::string& toStderr = stderrLevel_ == Platform::LogLevel::Info ? lines : errLines_;
    WriteAll(STDERR_FILENO, toStderr.data(), toStderr.size());
    errLines_.clear();
    if (file_) {
        file_->Write(lines);
    }
}

}  // namespace CoinShell::Backends::Desktop
