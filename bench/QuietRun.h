// A benchmark's quiet surroundings: standard error goes to /dev/null and files to a temporary folder
// of the run's own, removed at the end.
#pragma once

#include <fcntl.h>
#include <unistd.h>
#include <cstdlib>

#include <filesystem>
#include <string>

struct QuietRun {
    std::filesystem::path folder;
    int saved = ::dup(STDERR_FILENO);
    explicit QuietRun(const std::string& name) {
        std::string pattern = (std::filesystem::temp_directory_path() / (name + "-XXXXXX")).string();
        folder = mkdtemp(pattern.data());
        const int nowhere = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        ::dup2(nowhere, STDERR_FILENO);
        ::close(nowhere);
    }
    ~QuietRun() {
        ::dup2(saved, STDERR_FILENO);
        ::close(saved);
        std::filesystem::remove_all(folder);
    }
    QuietRun(const QuietRun&) = delete;
    QuietRun& operator=(const QuietRun&) = delete;
};
