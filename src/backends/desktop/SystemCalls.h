#pragma once

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/types.h>

#include <cstddef>

namespace CoinShell::Backends::Desktop {

// The system calls behind the desktop's file operations, one virtual each, so that a test can make
// any of them fail, be interrupted or write less than it was given. The base calls the system.
class SystemCalls {
public:
    virtual ~SystemCalls() = default;

    virtual int Open(const char* path, int flags, mode_t mode);
    virtual ssize_t Read(int fd, void* buffer, std::size_t size);
    virtual ssize_t Write(int fd, const void* data, std::size_t size);
    virtual int Fsync(int fd);
    virtual int Close(int fd);
    virtual int Rename(const char* from, const char* to);
    virtual int Unlink(const char* path);
    virtual int Stat(const char* path, struct stat* info);
    virtual int Fstat(int fd, struct stat* info);
    virtual int Statvfs(const char* path, struct statvfs* info);

    // The calls of the system itself.
    static SystemCalls& Real();
};

}  // namespace CoinShell::Backends::Desktop
