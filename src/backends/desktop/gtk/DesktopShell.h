#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "backends/desktop/gtk/ApplicationFocus.h"
#include "backends/desktop/gtk/NetworkProcessWatch.h"
#include "backends/desktop/gtk/TimedExit.h"
#include "engine/Runtime.h"

namespace CoinShell::Backends::Desktop::Gtk {

class DesktopPlatform;

// Hands work from any thread to the running engine; work posted while no engine runs is dropped.
class PostGate {
public:
    void Open(Engine::Runtime* runtime);
    void Close() { Open(nullptr); }
    void Post(std::function<void()> work);

private:
    std::mutex mutex_;
    Engine::Runtime* runtime_ = nullptr;
};

struct ShellOptions {
    std::string applicationId;
    std::string title = "coin-shell";
    int width = 480;
    int height = 854;
    // A timed run (TimedExit): its seconds, and the file that takes a screenshot at its end.
    std::optional<double> exitAfterSeconds;
    std::optional<std::string> screenshotFile;
    // Refuse to hand the start to a shell already running on the same data folder: an automated run
    // must drive a shell of its own. refused runs before the refusing shell ends.
    bool primaryOnly = false;
    std::function<void()> refused;
};

// The engine driver: one GtkApplication, one window, and a frame source that steps the engine's frames
// with real deltas from the monotonic clock, at most one every 16 ms and only when one is due: while
// the engine has work on every frame, at that cadence; else when its earliest timed wait is over,
// soon after anything woke the main loop (a page message, a window event, a post from another
// thread), or never. When the loop wakes after the engine slept longer than a frame, a frame runs
// before whatever woke it, so that the engine's clocks are no staler for that work than a steady
// 60 Hz timer would leave them. The first invocation's address is the launch address; the addresses
// of later invocations arrive over the session bus and become deep links.
class DesktopShell {
public:
    using SceneBuilder = std::function<void(Engine::Runtime&)>;

    DesktopShell(DesktopPlatform& platform, PostGate& gate, ShellOptions options, SceneBuilder builder);
    ~DesktopShell();
    DesktopShell(const DesktopShell&) = delete;
    DesktopShell& operator=(const DesktopShell&) = delete;

    // Runs until the window closes; argv holds the program name and at most one address.
    int Run(int argc, char** argv);
    // Ends the run once the current frame is over.
    void Quit();

private:
    static void OnActivate(GApplication* application, gpointer self);
    static void OnShutdown(GApplication* application, gpointer self);
    static void OnOpen(GApplication* application, GFile** files, gint count, const gchar* hint,
                       gpointer self);
    static gboolean OnFramePrepare(GSource* source, gint* timeout);
    static gboolean OnFrameCheck(GSource* source);
    static gboolean OnFrameDispatch(GSource* source, GSourceFunc, gpointer);
    static gboolean OnFlushRetry(gpointer self);
    static gboolean OnCloseRequest(GtkWindow* window, gpointer self);
    static void OnSurfaceState(GObject* surface, GParamSpec*, gpointer self);
    static void OnRealize(GtkWidget* window, gpointer self);

    // The monotonic time at which the next frame is due, or -1 for none.
    gint64 FrameDueAt();
    void Begin(const std::string& launchUrl);
    void End();

    DesktopPlatform& platform_;
    PostGate& gate_;
    ShellOptions options_;
    SceneBuilder builder_;
    GtkApplication* application_ = nullptr;
    GtkWindow* window_ = nullptr;
    std::unique_ptr<Engine::Runtime> runtime_;
    std::unique_ptr<ApplicationFocus> focus_;
    std::unique_ptr<NetworkProcessWatch> networkWatch_;
    GSource* frames_ = nullptr;
    // Main-loop iterations, counted as they begin, and the one in which the last frame ran: an
    // iteration without a frame was woken by something else, which may have changed the engine.
    guint64 iterations_ = 0;
    guint64 frameIteration_ = 0;
    bool woken_ = false;
    std::unique_ptr<TimedExit> timedExit_;
    // Tries a failed flush of the stored settings again once a second until one succeeds.
    guint flushRetry_ = 0;
    gint64 lastTick_ = 0;
    bool paused_ = false;
    int exitStatus_ = 0;
};

}  // namespace CoinShell::Backends::Desktop::Gtk
