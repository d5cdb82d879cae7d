#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "backends/desktop/LogFile.h"
#include "engine/Log.h"

namespace CoinShell::Backends::Desktop {

// Writes every line to a log file when one is given (rotated by size) and the lines at or above the
// standard-error level to standard error, each with its level and UTC time. Standard error often
// ends in the system journal, which a chatty page would fill: a shell with a log file keeps only
// warnings and above there. Control characters in a line's text are written as escapes, so one line is one
// event.
//
// Unbuffered, every line is written before Write returns. Buffered (while the shell runs its frames),
// information lines only join a bounded queue in the calling thread: a writer thread formats and
// writes them, in order, when the shell hands them over once a frame (FlushSoon), when many are
// waiting, or a quarter of a second after the first of them when nothing hands them over, so a burst of page
// messages costs its handler neither formatting nor a system call per line. Warnings, errors and exceptions
// are written, after every line queued before them, before their Write returns. A full queue makes the caller
// wait for the writer; nothing is dropped. Flush and the destructor write everything queued before they
// return.
class DesktopLog : public Platform::LogSink {
public:
    // What may wait in the queue before a caller waits for the writer.
    static constexpr std::size_t DEFAULT_QUEUE_BYTES = 1024 * 1024;

    // Throws std::runtime_error when the log file cannot be opened for appending.
    explicit DesktopLog(const std::optional<std::string>& logFile = std::nullopt, LogFileLimits limits = {},
                        std::size_t queueBytes = DEFAULT_QUEUE_BYTES);
    ~DesktopLog() override;
    DesktopLog(const DesktopLog&) = delete;
    DesktopLog& operator=(const DesktopLog&) = delete;

    void Write(Platform::LogLevel level, std::string_view text) override;
    // A buffered information line's pieces are joined in the queue itself.
    void WriteJoined(Platform::LogLevel level, std::span<const std::string_view> pieces) override;
    void SetBuffered(bool buffered);
    // The least level written to standard error (all by default).
    void SetStderrLevel(Platform::LogLevel level);
    // Writes everything queued before it returns.
    void Flush();
    // Hands what is queued to the writer thread without waiting for it.
    void FlushSoon();

    // The line as it is written, without its newline: "2026-01-31T12:00:00.123Z info: text".
    static std::string FormatLine(Platform::LogLevel level, std::string_view text);

private:
    // A queued line; its text is in the queue's text buffer, so queuing a line allocates nothing once
    // the buffers have grown, and no line's memory is freed by another thread than the one that got it.
    struct Entry {
        Platform::LogLevel level;
        std::chrono::system_clock::time_point time;
        std::size_t offset;
        std::size_t length;
    };
    // The time stamp's text up to the second, kept while lines arrive within the same second.
    struct StampCache {
        std::int64_t second = -1;
        char text[24] = {};
    };

    // Queues an information line of the pieces joined while the log is buffered; false, and nothing
    // queued, when the line is to be written at once.
    bool Enqueue(Platform::LogLevel level, std::chrono::system_clock::time_point time,
                 std::span<const std::string_view> pieces);
    void WriterLoop();
    // Takes everything queued and writes it, then the given line if there is one; the caller holds output_.
    void DrainLocked(const Platform::LogLevel* level, std::chrono::system_clock::time_point time,
                     std::string_view text);
    void WriteOut(const std::string& lines);
    // Appends a line to lines_ and, when standard error takes only some levels, to errLines_.
    void AddLine(Platform::LogLevel level, std::chrono::system_clock::time_point time, std::string_view text);
    static void AppendLine(std::string& out, Platform::LogLevel level,
                           std::chrono::system_clock::time_point time, std::string_view text,
                           StampCache& cache);

    std::unique_ptr<LogFile> file_;
    const std::size_t queueBytes_;

    // Held while lines are taken from the queue and written, so that they reach the outputs in order.
    std::mutex output_;
    StampCache stamp_;
    std::string lines_;
    std::string errLines_;
    Platform::LogLevel stderrLevel_ = Platform::LogLevel::Info;
    std::vector<Entry> spare_;
    std::string spareText_;

    std::mutex queueMutex_;
    std::condition_variable wake_;
    std::condition_variable room_;
    std::vector<Entry> queue_;
    std::string queueText_;
    std::size_t queuedBytes_ = 0;
    bool buffered_ = false;
    bool handOver_ = false;
    bool stopping_ = false;

    std::thread writer_;
};

}  // namespace CoinShell::Backends::Desktop
