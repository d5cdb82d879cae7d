/*
 * Does the device's file work on the real disk, and lets a failure armed by the test take the
 * place of one operation. Reading, writing and removing each look for their armed failure first
 * and use it up without touching the disk, so the next call works normally. FileSize has no armed
 * failure and answers nullopt on any error.
 */
#include "backends/sim/SimDevice.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <memory>

namespace Engine::Sim {

namespace {

using File = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;

std::error_code LastError() {
    return {errno, std::generic_category()};
}

}  // namespace

std::optional<std::errc> SimDevice::TakeWriteFailure(const std::string& path) {
    // A failure armed without a path fits any write. One armed for a path waits: armed for "a", it
    // lets a write of "b" pass and fails the next write of "a".
    if (!failWrite_ || (!failWrite_->path.empty() && failWrite_->path != path)) {
        return std::nullopt;
    }
    const std::errc reason = failWrite_->reason;
    failWrite_.reset();
    return reason;
}

std::vector<std::uint8_t> SimDevice::ReadFile(const std::string& path, std::error_code& error) const {
    error.clear();
    if (failRead_) {
        error = std::make_error_code(*failRead_);
        failRead_.reset();
        return {};
    }
    File file(std::fopen(path.c_str(), "rb"), std::fclose);
    if (!file) {
        error = LastError();
        return {};
    }
    std::vector<std::uint8_t> bytes;
    std::uint8_t chunk[4096];
    // fread gives 0 both at the end and on an error, so ferror has to tell them apart afterwards.
    // A file of 5000 bytes arrives as 4096 and then 904.
    while (const std::size_t n = std::fread(chunk, 1, sizeof chunk, file.get())) {
        bytes.insert(bytes.end(), chunk, chunk + n);
    }
    if (std::ferror(file.get())) {
        error = LastError();
        return {};
    }
    return bytes;
}

std::error_code SimDevice::WriteFileAtomically(const std::string& path, std::span<const std::uint8_t> bytes) {
    if (const auto failure = TakeWriteFailure(path)) {
        return std::make_error_code(*failure);
    }
    // The bytes go to a neighbouring file that is renamed onto the target only once it is written
    // and closed, so a failure before that leaves the old contents alone.
    const std::string part = path + ".part";
    {
        File file(std::fopen(part.c_str(), "wb"), std::fclose);
        if (!file) {
            return LastError();
        }
        // Buffered bytes may fail to reach the disk only at the close, so fclose is called by hand
        // for its result; release keeps the deleter from closing the file again.
        if (std::fwrite(bytes.data(), 1, bytes.size(), file.get()) != bytes.size() ||
            std::fclose(file.release()) != 0) {
            // The error is taken before remove, which may change errno.
            const std::error_code error = LastError();
            std::remove(part.c_str());
            return error;
        }
    }
    if (std::rename(part.c_str(), path.c_str()) != 0) {
        const std::error_code error = LastError();
        std::remove(part.c_str());
        return error;
    }
    return {};
}

std::error_code SimDevice::RemoveFile(const std::string& path) {
    if (failRemove_) {
        const std::error_code error = std::make_error_code(*failRemove_);
        failRemove_.reset();
        return error;
    }
    std::error_code error;
    // A file that does not exist is no error here: remove then leaves the code clear.
    std::filesystem::remove(path, error);
    return error;
}

std::optional<std::uint64_t> SimDevice::FileSize(const std::string& path) const {
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    if (error) {
        return std::nullopt;
    }
    return size;
}

}  // namespace Engine::Sim
