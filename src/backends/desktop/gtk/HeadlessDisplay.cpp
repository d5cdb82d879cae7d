/*
 * Starts helper programs and waits until each reports, through a pipe, the line that tells how to
 * reach it. Start puts these values into the environment, which GTK reads when it opens the
 * display, so it must run before GTK is initialised. Stop ends the helpers in reverse order.
 */
#include "backends/desktop/gtk/HeadlessDisplay.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>

namespace Engine::Desktop {

namespace {
// The descriptor number inside the child; the arguments in Start pass the same number to the
// programs.
constexpr int READY_FD = 3;
constexpr int READY_TIMEOUT_MS = 15000;

// Asks the child to end, polls for up to 5 seconds (50 waits of 100 ms), then kills it. Setting
// pid to 0 makes a second call do nothing.
void StopChild(GPid& pid) {
    if (pid <= 0) {
        return;
    }
    kill(pid, SIGTERM);
    int status = 0;
    for (int waited = 0; waited < 50; ++waited) {
        if (waitpid(pid, &status, WNOHANG) == pid) {
            g_spawn_close_pid(pid);
            pid = 0;
            return;
        }
        g_usleep(100 * 1000);
    }
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    g_spawn_close_pid(pid);
    pid = 0;
}
}  // namespace

HeadlessDisplay::~HeadlessDisplay() {
    Stop();
}

std::string HeadlessDisplay::SpawnAndReadLine(const std::vector<std::string>& arguments, GPid& pid) {
    int ready[2];
    if (pipe(ready) != 0) {
        throw std::runtime_error("cannot create a pipe");
    }
    std::vector<char*> argv;
    for (const auto& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    const int sourceFds[] = {ready[1]};
    const int targetFds[] = {READY_FD};
    GError* error = nullptr;
    const gboolean started = g_spawn_async_with_pipes_and_fds(
        nullptr, argv.data(), nullptr,
        static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_DO_NOT_REAP_CHILD |
                                 G_SPAWN_STDOUT_TO_DEV_NULL),
        nullptr, nullptr, -1, -1, -1, sourceFds, targetFds, 1, &pid, nullptr, nullptr, nullptr, &error);
    // Our copy of the write end must go, or read would never see the end of the pipe when the
    // child exits without reporting.
    close(ready[1]);
    if (!started) {
        close(ready[0]);
        std::string message =
            "cannot start " + arguments.front() + ": " + (error ? error->message : "unknown error");
        g_clear_error(&error);
        throw std::runtime_error(message);
    }
    std::string line;
    pollfd waiting{ready[0], POLLIN, 0};
    // The timeout applies to each wait for data, not to the whole loop. A line may arrive in
    // several pieces.
    while (line.find('\n') == std::string::npos && poll(&waiting, 1, READY_TIMEOUT_MS) > 0) {
        char buffer[256];
        const ssize_t count = read(ready[0], buffer, sizeof buffer);
        if (count <= 0) {
            break;
        }
        line.append(buffer, static_cast<size_t>(count));
    }
    close(ready[0]);
    if (line.find('\n') == std::string::npos) {
        StopChild(pid);
        throw std::runtime_error(arguments.front() + " did not report that it is ready");
    }
    return line.substr(0, line.find('\n'));
}

void HeadlessDisplay::Start() {
    const std::string number = SpawnAndReadLine(
        {"Xvfb", "-displayfd", std::to_string(READY_FD), "-screen", "0", "1280x1024x24", "-nolisten", "tcp"},
        displayPid_);
    // If Xvfb reports 99, the display is ":99".
    display_ = ":" + number;
    setenv("DISPLAY", display_.c_str(), 1);
    setenv("GDK_BACKEND", "x11", 1);
    unsetenv("WAYLAND_DISPLAY");
    // An existing bus is kept. A new one starts after the display variables are set, so it
    // inherits them. If it fails, the display keeps running until Stop.
    if (!g_getenv("DBUS_SESSION_BUS_ADDRESS")) {
        const std::string address = SpawnAndReadLine(
            {"dbus-daemon", "--session", "--nofork", "--print-address=" + std::to_string(READY_FD)}, busPid_);
        setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
    }
}

void HeadlessDisplay::Stop() {
    StopChild(busPid_);
    StopChild(displayPid_);
}

}  // namespace Engine::Desktop
