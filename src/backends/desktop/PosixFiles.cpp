#include "backends/desktop/PosixFiles.h"

#include <fcntl.h>

#include <cerrno>

namespace CoinShell::Backends::Desktop {

namespace {

std::error_code LastError() {
    return {errno, std::generic_category()};
}

constexpr std::size_t READ_CHUNK = std::size_t{64} << 10;

class FileKindCategory : public std::error_category {
public:
    const char* name() const noexcept override { return "file kind"; }
    std::string message(int) const override { return "not a regular file"; }
};

}  // namespace

std::error_code PosixFiles::NotRegularFileError() {
    static const FileKindCategory category;
    return {1, category};
}

Platform::Result<std::vector<std::uint8_t>> PosixFiles::Read(const std::string& path) const {
    int fd = -1;
    do {
        fd = calls_.Open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC, 0);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        // A socket cannot be opened at all.
        return Platform::Error::From(errno == ENXIO ? NotRegularFileError() : LastError());
    }
    struct stat info {};
    if (calls_.Fstat(fd, &info) < 0 || !S_ISREG(info.st_mode)) {
        calls_.Close(fd);
        return Platform::Error::From(NotRegularFileError());
    }
    std::vector<std::uint8_t> bytes;
    std::size_t used = 0;
    std::error_code error;
    for (;;) {
        if (bytes.size() - used < READ_CHUNK) {
            bytes.resize(used + READ_CHUNK);
        }
        const ssize_t n = calls_.Read(fd, bytes.data() + used, bytes.size() - used);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            error = LastError();
            break;
        }
        if (n == 0) {
            break;
        }
        used += static_cast<std::size_t>(n);
    }
    // A file opened for reading has nothing to lose when its close fails.
    calls_.Close(fd);
    if (error) {
        return Platform::Error::From(error);
    }
    bytes.resize(used);
    return bytes;
}

std::error_code PosixFiles::WriteAll(int fd, std::span<const std::uint8_t> bytes) const {
    while (!bytes.empty()) {
        const ssize_t n = calls_.Write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return LastError();
        }
        if (n == 0) {
            // A write that takes nothing and names no error would otherwise be tried for ever.
            return std::make_error_code(std::errc::io_error);
        }
        bytes = bytes.subspan(static_cast<std::size_t>(n));
    }
    int synced = -1;
    do {
        synced = calls_.Fsync(fd);
    } while (synced < 0 && errno == EINTR);
    return synced < 0 ? LastError() : std::error_code{};
}

Platform::Result<void> PosixFiles::WriteAtomically(const std::string& path,
                                                   std::span<const std::uint8_t> bytes) const {
    const std::string part = path + ".part";
    // A part left by an earlier run, or a link put in its place, goes first: the new one is created
    // here, in the folder, and nowhere else.
    calls_.Unlink(part.c_str());
    int fd = -1;
    do {
        fd = calls_.Open(part.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        return Platform::Error::From(LastError());
    }
    std::error_code error = WriteAll(fd, bytes);
    // Close is not made again after EINTR: on Linux the descriptor is gone whatever it returns, and
    // the bytes are already synced. Any other failure it reports is a write that did not reach the file.
    if (calls_.Close(fd) < 0 && errno != EINTR && !error) {
        error = LastError();
    }
    if (!error && calls_.Rename(part.c_str(), path.c_str()) < 0) {
        error = LastError();
    }
    if (error) {
        calls_.Unlink(part.c_str());
        return Platform::Error::From(error);
    }
    return {};
}

Platform::Result<void> PosixFiles::Remove(const std::string& path) const {
    if (calls_.Unlink(path.c_str()) < 0 && errno != ENOENT) {
        return Platform::Error::From(LastError());
    }
    return {};
}

Platform::Result<std::uint64_t> PosixFiles::Size(const std::string& path) const {
    struct stat info {};
    if (calls_.Stat(path.c_str(), &info) < 0) {
        return Platform::Error::From(LastError());
    }
    if (!S_ISREG(info.st_mode)) {
        return Platform::Error::From(NotRegularFileError());
    }
    return static_cast<std::uint64_t>(info.st_size);
}

}  // namespace CoinShell::Backends::Desktop
