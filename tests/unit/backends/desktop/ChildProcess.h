#pragma once

#include <sys/wait.h>
#include <unistd.h>
#include <csignal>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <thread>

// Runs body in a child process that ends without closing or destroying anything, as a killed shell
// does, and gives body's answer as the exit status (5 when it threw). With a limit, a child that has
// not ended by then is killed and the answer is -1: a call that blocks fails the test, not hangs it.
inline int RunInChild(const std::function<int()>& body, int limitMilliseconds = 0) {
    const pid_t child = ::fork();
    if (child == 0) {
        int status = 5;
        try {
            status = body();
        } catch (...) {
        }
        std::_Exit(status);
    }
    int status = 0;
    for (int waited = 0; limitMilliseconds == 0 || waited < limitMilliseconds; waited += 10) {
        const pid_t ended = ::waitpid(child, &status, limitMilliseconds == 0 ? 0 : WNOHANG);
        if (ended == child) {
            return WIFEXITED(status) ? WEXITSTATUS(status) : -2;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    return -1;
}
