/*
 * Turns GLib's fatal log record about a web process that could not be launched into one readable
 * line on stderr and an exit with status 1. WatchForWebSandboxFailure makes OnLog the process's
 * log writer; OnLog takes the message out of an error record, tests it with
 * IsWebProcessLaunchFailure, and has SandboxProblem try a small sandbox to learn the reason, which
 * WebSandboxFailureText puts into words. A record that does not match, or a trial sandbox that
 * works, goes on to GLib's default writer.
 */
#include "backends/desktop/gtk/WebSandbox.h"

#include <glib.h>
#include <unistd.h>

#include <cstdio>
#include <string_view>

namespace CoinShell::Backends::Desktop::Gtk {

namespace {

// The program WebKit makes its sandbox with, by the path WebKit itself uses.
constexpr const char* BUBBLEWRAP = "/usr/bin/bwrap";

// A sandbox as small as WebKit's start needs: when this cannot be made, neither can WebKit's.
std::string SandboxProblem() {
    const char* argv[] = {
        BUBBLEWRAP,      "--ro-bind",         "/",    "/",    "--unshare-pid", "--unshare-ipc",
        "--unshare-uts", "--die-with-parent", "true", nullptr};
    gchar* errors = nullptr;
    gint status = 0;
    GError* error = nullptr;
    // Blocks until the trial ends. Its stdout is dropped and its stderr kept, since that is where
    // bwrap says why it failed.
    const gboolean ran = g_spawn_sync(nullptr, const_cast<gchar**>(argv), nullptr, G_SPAWN_STDOUT_TO_DEV_NULL,
                                      nullptr, nullptr, nullptr, &errors, &status, &error);
    std::string problem;
    // Two ways to fail: bwrap did not start, so only GLib's error explains it, or it ran and
    // exited badly, so its own stderr does. An empty result means the sandbox could be made.
    if (!ran) {
        problem = std::string("cannot run ") + BUBBLEWRAP + ": " + (error ? error->message : "unknown error");
    } else if (!g_spawn_check_wait_status(status, nullptr)) {
        problem = errors && *errors ? errors : "bwrap failed";
    }
    g_clear_error(&error);
    g_free(errors);
    // The reason is placed inside parentheses in a sentence, so a trailing line break would split
    // the line.
    while (!problem.empty() && (problem.back() == '\n' || problem.back() == ' ')) {
        problem.pop_back();
    }
    return problem;
}

GLogWriterOutput OnLog(GLogLevelFlags level, const GLogField* fields, gsize count, gpointer) {
    if ((level & G_LOG_LEVEL_ERROR) != 0) {
        for (gsize i = 0; i < count; ++i) {
            if (std::string_view(fields[i].key) != "MESSAGE" || !fields[i].value) {
                continue;
            }
            // GLib gives a negative length for a null-terminated value; otherwise the value is
            // exactly that many bytes and may lack a terminator.
            const std::string message = fields[i].length < 0
                                            ? std::string(static_cast<const char*>(fields[i].value))
                                            : std::string(static_cast<const char*>(fields[i].value),
                                                          static_cast<size_t>(fields[i].length));
            // With the sandbox switched off, a launch that fails has another cause.
            if (!IsWebProcessLaunchFailure(message) || g_getenv("WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS")) {
                break;
            }
            const std::string problem = SandboxProblem();
            // The trial worked, so the launch failed for some other reason and the original
            // message must still be logged.
            if (problem.empty()) {
                break;
            }
            // The error is fatal either way: ending here spares the user a core dump and a trap signal.
            const std::string line = "coin-shell: " + WebSandboxFailureText(problem) + "\n";
            std::fwrite(line.data(), 1, line.size(), stderr);
            // _exit flushes no stdio buffers and runs no exit handlers, so the line is pushed out
            // first.
            std::fflush(stderr);
            _exit(1);
        }
    }
    return g_log_writer_default(level, fields, count, nullptr);
}

}  // namespace

// GLib's log writer is meant to be set once per process, so calls after the first do nothing.
void WatchForWebSandboxFailure() {
    static bool watching = false;
    if (!watching) {
        watching = true;
        g_log_set_writer_func(OnLog, nullptr, nullptr);
    }
}

// Compares beginnings only, because details such as an error text may follow.
bool IsWebProcessLaunchFailure(const std::string& message) {
    return message.starts_with("Failed to fully launch dbus-proxy") ||
           message.starts_with("Failed to make syncfds for dbus-proxy") ||
           message.starts_with("readPIDFromPeer:");
}

std::string WebSandboxFailureText(const std::string& reason) {
    return "the web content's sandbox could not start (" + reason +
           "). WebKit makes it with bubblewrap, which needs Linux namespaces: it cannot make one in a "
           "chroot whose / is not a mount point, nor in a container started without mount or user "
           "namespaces. Run the shell where namespaces work (a desktop session, a container that allows "
           "them, or a chroot whose root is bound onto itself: mount --bind ROOT ROOT). "
           "WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS=1 switches the sandbox off; then a page the shell "
           "loads is no longer kept away from your files and programs, so do that only for pages you "
           "trust, on a machine you can afford to lose.";
}

}  // namespace CoinShell::Backends::Desktop::Gtk
