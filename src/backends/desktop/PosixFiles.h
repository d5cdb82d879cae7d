#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <system_error>
#include <vector>

#include "backends/desktop/SystemCalls.h"
#include "platform/Result.h"

namespace CoinShell::Backends::Desktop {

// The device's whole-file operations on POSIX system calls. An interrupted call is made again and
// a short read or write goes on where it stopped, so only a real failure reaches the caller, as the
// error code of the call that failed with its text.
//
// Only regular files are read: a file is opened without blocking (a FIFO put in its place would
// otherwise wait in open for ever) and anything else fails with NotRegularFileError(). A part file is
// created anew, never through a link of that name.
class PosixFiles {
public:
    explicit PosixFiles(SystemCalls& calls = SystemCalls::Real()) : calls_(calls) {}

    Platform::Result<std::vector<std::uint8_t>> Read(const std::string& path) const;
    // Writes path + ".part", syncs it to the disk and renames it over path; the part is removed
    // when any step fails.
    Platform::Result<void> WriteAtomically(const std::string& path,
                                           std::span<const std::uint8_t> bytes) const;
    // A file that is not there is no failure.
    Platform::Result<void> Remove(const std::string& path) const;
    // The size of a regular file.
    Platform::Result<std::uint64_t> Size(const std::string& path) const;

    // "not a regular file": the path names a FIFO, a device, a folder or a socket.
    static std::error_code NotRegularFileError();

private:
    std::error_code WriteAll(int fd, std::span<const std::uint8_t> bytes) const;

    SystemCalls& calls_;
};

}  // namespace CoinShell::Backends::Desktop
