/*
 * Forwards straight to the POSIX or C library call of the same purpose, passing the arguments on
 * and handing back the result with errno as the call left it. Nothing is retried or looped here,
 * so an interrupted call or a short write reaches the caller as it happened.
 */
#include "backends/desktop/SystemCalls.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

namespace CoinShell::Backends::Desktop {

int SystemCalls::Open(const char* path, int flags, mode_t mode) {
    return ::open(path, flags, mode);
}

ssize_t SystemCalls::Read(int fd, void* buffer, std::size_t size) {
    return ::read(fd, buffer, size);
}

ssize_t SystemCalls::Write(int fd, const void* data, std::size_t size) {
    return ::write(fd, data, size);
}

int SystemCalls::Fsync(int fd) {
    return ::fsync(fd);
}

int SystemCalls::Close(int fd) {
    return ::close(fd);
}

int SystemCalls::Rename(const char* from, const char* to) {
    return std::rename(from, to);
}

int SystemCalls::Unlink(const char* path) {
    return ::unlink(path);
}

int SystemCalls::Stat(const char* path, struct stat* info) {
    return ::stat(path, info);
}

int SystemCalls::Fstat(int fd, struct stat* info) {
    return ::fstat(fd, info);
}

int SystemCalls::Statvfs(const char* path, struct statvfs* info) {
    return ::statvfs(path, info);
}

SystemCalls& SystemCalls::Real() {
    // Built on the first call, which C++ makes thread-safe, and shared from then on.
    static SystemCalls calls;
    return calls;
}

}  // namespace CoinShell::Backends::Desktop
