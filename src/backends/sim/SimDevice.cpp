/*
 * Does a simulated device's file work on the real disk, with failures a test can arm in advance.
 * Reading, writing and removing each look for an armed failure first, use it up and return it
 * without touching the disk; otherwise system errors come back as results.
 */
#include "backends/sim/SimDevice.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <memory>

namespace CoinShell::Backends::Sim {

namespace {

using File = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;

// Call it straight after the failing call, since later library calls may overwrite errno.
std::error_code LastError() {
    return {errno, std::generic_category()};
}

}  // namespace

// An armed failure with an empty path matches every write. One armed for another path stays armed
// until that path is written.
std::optional<std::errc> SimDevice::TakeWriteFailure(const std::string& path) {
    if (!failWrite_ || (!failWrite_->path.empty() && failWrite_->path != path)) {
        return std::nullopt;
    }
    const std::errc reason = failWrite_->reason;
    failWrite_.reset();
    return reason;
}

Platform::Result<std::vector<std::uint8_t>> SimDevice::ReadFile(const std::string& path) const {
    if (failRead_) {
        const std::errc reason = *failRead_;
        failRead_.reset();
        return Platform::Error::From(reason);
    }
    File file(std::fopen(path.c_str(), "rb"), std::fclose);
    if (!file) {
        return Platform::Error::From(LastError());
    }
    std::vector<std::uint8_t> bytes;
    std::uint8_t chunk[4096];
    // A 10000-byte file arrives as 4096, 4096 and 1808 bytes, then 0 ends the loop. An error can
    // also end it, hence the ferror check afterwards.
    while (const std::size_t n = std::fread(chunk, 1, sizeof chunk, file.get())) {
        bytes.insert(bytes.end(), chunk, chunk + n);
    }
    if (std::ferror(file.get())) {
        return Platform::Error::From(LastError());
    }
    return bytes;
}

Platform::Result<void> SimDevice::WriteFileAtomically(const std::string& path,
                                                      std::span<const std::uint8_t> bytes) {
    if (const auto failure = TakeWriteFailure(path)) {
        return Platform::Error::From(*failure);
    }
    // The bytes go to a neighbouring file first, so a failed write leaves the old content of path
    // in place.
    const std::string part = path + ".part";
    {
        File file(std::fopen(part.c_str(), "wb"), std::fclose);
        if (!file) {
            return Platform::Error::From(LastError());
        }
        // Buffered bytes may fail only when the file is closed, so that result counts too.
        // release() gives up ownership first, so the file is not closed twice.
        if (std::fwrite(bytes.data(), 1, bytes.size(), file.get()) != bytes.size() ||
            std::fclose(file.release()) != 0) {
            // The error is saved before the cleanup, which may change errno.
            const std::error_code error = LastError();
            std::remove(part.c_str());
            return Platform::Error::From(error);
        }
    }
    if (std::rename(part.c_str(), path.c_str()) != 0) {
        const std::error_code error = LastError();
        std::remove(part.c_str());
        return Platform::Error::From(error);
    }
    return {};
}

Platform::Result<void> SimDevice::RemoveFile(const std::string& path) {
    if (failRemove_) {
        const std::errc reason = *failRemove_;
        failRemove_.reset();
        return Platform::Error::From(reason);
    }
    std::error_code error;
    // Removing a file that does not exist sets no error, so it counts as success.
    std::filesystem::remove(path, error);
    if (error) {
        return Platform::Error::From(error);
    }
    return {};
}

Platform::Result<std::uint64_t> SimDevice::FileSize(const std::string& path) const {
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    if (error) {
        return Platform::Error::From(error);
    }
    return static_cast<std::uint64_t>(size);
}

}  // namespace CoinShell::Backends::Sim
