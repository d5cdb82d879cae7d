#pragma once

#include <glib.h>
#include <sys/types.h>

namespace CoinShell::Backends::Desktop::Gtk {

// Logs the end of WebKit's network process, which WebKit replaces without a word (loads under way
// fail, cookies in memory are gone): a warning, as for the web process. WebKit offers no signal for
// it, so the shell finds the process among its children (looked for after 2 s, then ever more rarely,
// up to once a minute, while there is none) and waits on a process descriptor, which costs nothing
// while the process runs.
class NetworkProcessWatch {
public:
    NetworkProcessWatch();
    ~NetworkProcessWatch();
    NetworkProcessWatch(const NetworkProcessWatch&) = delete;
    NetworkProcessWatch& operator=(const NetworkProcessWatch&) = delete;

    // The name the process runs under, as /proc shows it (cut to 15 bytes).
    static constexpr const char* PROCESS_NAME = "WebKitNetworkPr";

private:
    static gboolean OnLook(gpointer self);
    static gboolean OnEnded(gint fd, GIOCondition, gpointer self);
    // Watches the network process if it runs now; true when it does.
    bool Look();
    void LookLater();

    pid_t pid_ = 0;
    int pidfd_ = -1;
    guint look_ = 0;
    guint lookSeconds_ = 2;
    guint ended_ = 0;
};

}  // namespace CoinShell::Backends::Desktop::Gtk
