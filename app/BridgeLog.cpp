/*
 * Writes page messages to a file as JSON lines and rotates it by size. Record builds the text with
 * Line, rotates first if the text would not fit, then writes and flushes it; size_ counts the
 * bytes written to the current file. A write that fails after construction is reported through the
 * log instead of an exception, and failed_ holds back further warnings until a write succeeds.
 */
#include "BridgeLog.h"

#include <sys/stat.h>

#include <boost/json.hpp>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <stdexcept>

#include "engine/Log.h"
#include "engine/Utf8.h"

namespace CoinShell::App {

namespace {
std::string UtcTime(BridgeLog::Clock::time_point time) {
    const auto since = time.time_since_epoch();
    // Rounding down, not towards zero, keeps the milliseconds within 0 to 999 even before 1970:
    // -0.25 s gives second -1 and 750 ms.
    const auto seconds = std::chrono::floor<std::chrono::seconds>(since);
    const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(since - seconds).count();
    const std::time_t whole = static_cast<std::time_t>(seconds.count());
    std::tm utc{};
    gmtime_r(&whole, &utc);
    char text[40];
    const std::size_t length = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &utc);
    std::snprintf(text + length, sizeof text - length, ".%03dZ", static_cast<int>(millis));
    return text;
}
}  // namespace

BridgeLog::BridgeLog(const std::filesystem::path& file, std::uint64_t maxBytes)
    : path_(file), maxBytes_(maxBytes), file_(std::fopen(file.c_str(), "w")) {
    if (!file_) {
        throw std::runtime_error("cannot write the bridge log " + file.string() + ": " +
                                 std::strerror(errno));
    }
    struct stat info {};
    if (::fstat(::fileno(file_.get()), &info) == 0 && !S_ISREG(info.st_mode)) {
        // A pipe or a device has no size to keep, and renaming its name would move a system file.
        maxBytes_ = 0;
    }
}

std::string BridgeLog::Line(Direction direction, const std::string& key, const std::string& value,
                            Clock::time_point time) {
    boost::json::object line;
    line["direction"] = direction == Direction::FromPage ? "from-page" : "to-page";
    // JSON holds text only: bytes that are not UTF-8 are written as U+FFFD.
    line["key"] = Engine::Utf8::Sanitize(key);
    line["value"] = Engine::Utf8::Sanitize(value);
    line["time"] = UtcTime(time);
    // Serialising escapes line breaks inside key and value, so one message stays on one line.
    return boost::json::serialize(line);
}

void BridgeLog::Record(Direction direction, const std::string& key, const std::string& value,
                       Clock::time_point time) {
    const std::string line = Line(direction, key, value, time) + "\n";
    // With a limit of 100 and 90 bytes written, a line of 20 rotates and one of 10 still fits. The
    // test of size_ keeps an oversized first line from pushing an empty file into the rotation.
    if (maxBytes_ > 0 && size_ > 0 && size_ + line.size() > maxBytes_) {
        Rotate();
    }
    // Null only after Rotate could not reopen the path; messages are then dropped.
    if (!file_) {
        return;
    }
    const bool written =
        std::fwrite(line.data(), 1, line.size(), file_.get()) == line.size() && std::fflush(file_.get()) == 0;
    // One warning, not one per message, when the disk is full or the file went away.
    if (!written && !failed_) {
        failed_ = true;
        Engine::Log::Warning("Bridge log: cannot write " + path_.string());
    } else if (written) {
        failed_ = false;
        size_ += line.size();
    }
}

void BridgeLog::Rotate() {
    file_.reset();
    // Oldest first, or a rename would overwrite a file not yet moved: with FILES at 3, FILE.1
    // replaces FILE.2, and then FILE becomes FILE.1. While FILE.1 does not exist yet, its rename
    // fails without effect.
    for (unsigned number = FILES - 1; number > 0; --number) {
        const std::string from =
            number == 1 ? path_.string() : path_.string() + "." + std::to_string(number - 1);
        std::rename(from.c_str(), (path_.string() + "." + std::to_string(number)).c_str());
    }
    size_ = 0;
    file_.reset(std::fopen(path_.c_str(), "w"));
    if (!file_ && !failed_) {
        failed_ = true;
        Engine::Log::Warning("Bridge log: cannot write " + path_.string());
    }
}

}  // namespace CoinShell::App
