/*
 * Reads or writes a file through a POSIX descriptor, with fd_ below zero meaning closed. Failures
 * become StreamErrors carrying the system's message, while reads and writes interrupted by a
 * signal are repeated. A writer that needs to know whether closing worked has to call Close
 * itself, since the destructor drops that error.
 */
#include "storage/FileStream.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace Sorvani::MiniGame::Coin {

namespace {
[[noreturn]] void Fail(const std::string& what) {
    throw StreamError(what + ": " + std::strerror(errno));
}
}  // namespace

FileStream::FileStream(const std::filesystem::path& path, Mode mode) {
    int flags = mode == Mode::Read ? O_RDONLY : O_WRONLY | O_CREAT | O_TRUNC;
    // The 0600 mode applies only when the file is created; an existing one keeps its permissions.
    fd_ = ::open(path.c_str(), flags | O_CLOEXEC, 0600);
    if (fd_ < 0) {
        Fail("Cannot open " + path.string());
    }
}

FileStream::~FileStream() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

size_t FileStream::Read(std::span<std::uint8_t> buffer) {
    if (fd_ < 0) {
        throw StreamError("The stream is closed.");
    }
    while (true) {
        ssize_t n = ::read(fd_, buffer.data(), buffer.size());
        if (n >= 0) {
            // For a non-empty buffer 0 means end of file; a count below the buffer's size is
            // normal.
            return static_cast<size_t>(n);
        }
        if (errno != EINTR) {
            Fail("Read failed");
        }
    }
}

void FileStream::Write(std::span<const std::uint8_t> data) {
    if (fd_ < 0) {
        throw StreamError("The stream is closed.");
    }
    while (!data.empty()) {
        ssize_t n = ::write(fd_, data.data(), data.size());
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            Fail("Write failed");
        }
        // write may take fewer bytes than given: after 6 of 10, the loop goes on with the last 4.
        data = data.subspan(static_cast<size_t>(n));
    }
}

void FileStream::Close() {
    if (fd_ < 0) {
        return;
    }
    int fd = fd_;
    // Cleared before closing so that the destructor does not repeat a failed close, when the
    // number may already belong to another file.
    fd_ = -1;
    if (::close(fd) != 0) {
        Fail("Close failed");
    }
}

}  // namespace Sorvani::MiniGame::Coin
