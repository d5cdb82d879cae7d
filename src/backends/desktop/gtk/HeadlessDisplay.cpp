#include "backends/desktop/gtk/HeadlessDisplay.h"

#include <poll.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <csignal>

#include <atomic>
#include <cstdlib>
#include <stdexcept>
#include <utility>

namespace CoinShell::Backends::Desktop::Gtk {

namespace {
// The descriptor number inside the child; the arguments in Start pass the same number to the
// programs.
constexpr int READY_FD = 3;
constexpr int READY_TIMEOUT_MS = 15000;

// The programs started for this run, for the signal handler that stops them with the shell.
std::atomic<pid_t> runningDisplay{0};
std::atomic<pid_t> runningBus{0};
struct sigaction previousTerm {};
struct sigaction previousInt {};

// A SIGTERM or SIGINT sent to the shell alone ends its virtual display and bus too, then the shell, as
// the signal would have. Only async-signal-safe calls here.
void OnEndSignal(int sig) {
    for (std::atomic<pid_t>* child : {&runningBus, &runningDisplay}) {
        const pid_t pid = child->exchange(0);
        if (pid > 0) {
            kill(pid, SIGTERM);
        }
    }
    sigaction(sig, sig == SIGTERM ? &previousTerm : &previousInt, nullptr);
    raise(sig);
}

// Runs in the child before it starts the program: it gets SIGTERM when the shell dies, even by SIGKILL,
// so nothing it started outlives it (and holds the shell's output open).
void EndWithParent(gpointer parent) {
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (getppid() != static_cast<pid_t>(reinterpret_cast<intptr_t>(parent))) {
        _exit(1);
    }
}

// What the program wrote to its standard error, for the message of a start that failed.
std::string ReadBack(int fd) {
    std::string text(4096, '\0');
    const ssize_t count = pread(fd, text.data(), text.size(), 0);
    text.resize(count > 0 ? static_cast<size_t>(count) : 0);
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) {
        text.pop_back();
    }
    return text;
}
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
    // The program's messages (an X server lists every display it found taken on its way to a free
    // one) are kept aside and shown only when it fails to start.
    const int messages = memfd_create("coin-shell-headless", MFD_CLOEXEC);
    std::vector<char*> argv;
    argv.reserve(arguments.size());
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
        // GLib hands the callback one pointer: the parent's pid travels in it.
        EndWithParent,
        reinterpret_cast<gpointer>(static_cast<intptr_t>(getpid())),  // NOLINT(performance-no-int-to-ptr)
        -1, -1, messages, sourceFds, targetFds, 1, &pid, nullptr, nullptr, nullptr, &error);
    close(ready[1]);
    if (!started) {
        close(ready[0]);
        if (messages >= 0) {
            close(messages);
        }
        std::string message =
            "cannot start " + arguments.front() + ": " + (error ? error->message : "unknown error");
        g_clear_error(&error);
        throw std::runtime_error(message);
    }
    std::string line;
    pollfd waiting{ready[0], POLLIN, 0};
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
        const std::string said = messages >= 0 ? ReadBack(messages) : "";
        if (messages >= 0) {
            close(messages);
        }
        throw std::runtime_error(arguments.front() + " did not report that it is ready" +
                                 (said.empty() ? "" : ": " + said));
    }
    if (messages >= 0) {
        close(messages);
    }
    return line.substr(0, line.find('\n'));
}

void HeadlessDisplay::Start() {
    struct sigaction ending {};
    ending.sa_handler = OnEndSignal;
    sigemptyset(&ending.sa_mask);
    // A signal the shell was started to ignore (SIGINT in a background job) stays ignored.
    for (auto [sig, previous] : {std::pair{SIGTERM, &previousTerm}, std::pair{SIGINT, &previousInt}}) {
        sigaction(sig, nullptr, previous);
        if (previous->sa_handler != SIG_IGN) {
            sigaction(sig, &ending, nullptr);
        }
    }
    handlingSignals_ = true;
    const std::string number = SpawnAndReadLine(
        {"Xvfb", "-displayfd", std::to_string(READY_FD), "-screen", "0", "1280x1024x24", "-nolisten", "tcp"},
        displayPid_);
    runningDisplay = displayPid_;
    display_ = ":" + number;
    setenv("DISPLAY", display_.c_str(), 1);
    setenv("GDK_BACKEND", "x11", 1);
    unsetenv("WAYLAND_DISPLAY");
    if (!g_getenv("DBUS_SESSION_BUS_ADDRESS")) {
        const std::string address = SpawnAndReadLine(
            {"dbus-daemon", "--session", "--nofork", "--print-address=" + std::to_string(READY_FD)}, busPid_);
        runningBus = busPid_;
        setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
    }
}

void HeadlessDisplay::Stop() {
    runningBus = 0;
    runningDisplay = 0;
    if (handlingSignals_) {
        sigaction(SIGTERM, &previousTerm, nullptr);
        sigaction(SIGINT, &previousInt, nullptr);
        handlingSignals_ = false;
    }
    StopChild(busPid_);
    StopChild(displayPid_);
}

}  // namespace CoinShell::Backends::Desktop::Gtk
