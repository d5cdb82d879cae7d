#include "backends/desktop/gtk/NetworkProcessWatch.h"

#include <glib-unix.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/Log.h"

namespace CoinShell::Backends::Desktop::Gtk {

namespace {

// Every look wakes the main loop, and a frame follows: while there is no process the looks grow
// rarer, from every 2 s to every minute.
constexpr guint FIRST_LOOK_SECONDS = 2;
constexpr guint LAST_LOOK_SECONDS = 60;

std::string NameOf(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/comm");
    std::string name;
    std::getline(in, name);
    return name;
}

// The process of that name among this process's children, or 0.
pid_t FindChild(const std::string& name) {
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", error)) {
        std::ifstream children(task.path() / "children");
        pid_t pid = 0;
        while (children >> pid) {
            if (NameOf(pid) == name) {
                return pid;
            }
        }
    }
    return 0;
}

}  // namespace

NetworkProcessWatch::NetworkProcessWatch() {
    LookLater();
}

NetworkProcessWatch::~NetworkProcessWatch() {
    if (look_ != 0) {
        g_source_remove(look_);
    }
    if (ended_ != 0) {
        g_source_remove(ended_);
    }
    if (pidfd_ >= 0) {
        ::close(pidfd_);
    }
}

void NetworkProcessWatch::LookLater() {
    if (look_ == 0) {
        look_ = g_timeout_add_seconds(lookSeconds_, OnLook, this);
    }
}

bool NetworkProcessWatch::Look() {
    const pid_t pid = FindChild(PROCESS_NAME);
    if (pid == 0) {
        return false;
    }
    // Called directly: the C library of some systems declares the call without C linkage.
    const int fd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    if (fd < 0) {
        return false;
    }
    pid_ = pid;
    pidfd_ = fd;
    ended_ = g_unix_fd_add(fd, G_IO_IN, OnEnded, this);
    return true;
}

gboolean NetworkProcessWatch::OnLook(gpointer self) {
    auto* watch = static_cast<NetworkProcessWatch*>(self);
    watch->look_ = 0;
    if (watch->Look()) {
        watch->lookSeconds_ = FIRST_LOOK_SECONDS;
    } else {
        watch->lookSeconds_ = std::min(watch->lookSeconds_ * 2, LAST_LOOK_SECONDS);
        watch->LookLater();
    }
    return G_SOURCE_REMOVE;
}

gboolean NetworkProcessWatch::OnEnded(gint fd, GIOCondition, gpointer self) {
    auto* watch = static_cast<NetworkProcessWatch*>(self);
    Engine::Log::Warning("WebView: the network process (pid " + std::to_string(watch->pid_) +
                         ") ended; WebKit starts a new one, and loads under way fail");
    ::close(fd);
    watch->pidfd_ = -1;
    watch->ended_ = 0;
    watch->LookLater();
    return G_SOURCE_REMOVE;
}

}  // namespace CoinShell::Backends::Desktop::Gtk
