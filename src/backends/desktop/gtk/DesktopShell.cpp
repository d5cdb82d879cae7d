#include "backends/desktop/gtk/DesktopShell.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "backends/desktop/gtk/DesktopPlatform.h"
#include "engine/Log.h"

namespace CoinShell::Backends::Desktop::Gtk {

namespace {
// The shortest time between two frames.
constexpr gint64 FRAME_US = 16 * 1000;
// A wait longer than this is looked at again after it; a frame at that time finds nothing due.
constexpr double LONGEST_SLEEP_SECONDS = 3600;
struct FrameSource {
    GSource source;
    DesktopShell* shell;
};
}  // namespace

void PostGate::Open(Engine::Runtime* runtime) {
    std::lock_guard lock(mutex_);
    runtime_ = runtime;
}

void PostGate::Post(std::function<void()> work) {
    std::lock_guard lock(mutex_);
    if (runtime_) {
        runtime_->Post(std::move(work));
    }
}

DesktopShell::DesktopShell(DesktopPlatform& platform, PostGate& gate, ShellOptions options,
                           SceneBuilder builder)
    : platform_(platform), gate_(gate), options_(std::move(options)), builder_(std::move(builder)) {}

DesktopShell::~DesktopShell() {
    End();
    if (application_) {
        g_object_unref(application_);
    }
}

int DesktopShell::Run(int argc, char** argv) {
    // The C library's heap thresholds stay its own: after the first large buffer is freed it keeps
    // buffers of that size in the heap by itself, and fixed higher ones only raised the peak.
    application_ = gtk_application_new(options_.applicationId.c_str(), G_APPLICATION_HANDLES_OPEN);
    // The shell has no resources of its own (menus, icons, help overlay): without a base path GTK does
    // not look for them at start, which loaded the icon theme before the window (about 5 ms).
    g_application_set_resource_base_path(G_APPLICATION(application_), nullptr);
    g_signal_connect(application_, "activate", G_CALLBACK(OnActivate), this);
    g_signal_connect(application_, "open", G_CALLBACK(OnOpen), this);
    g_signal_connect(application_, "shutdown", G_CALLBACK(OnShutdown), this);
    if (options_.primaryOnly) {
        GError* error = nullptr;
        const bool registered = g_application_register(G_APPLICATION(application_), nullptr, &error);
        if (!registered || g_application_get_is_remote(G_APPLICATION(application_))) {
            Engine::Log::Error(registered ? std::string("Another coin-shell runs on this data folder")
                                          : std::string("Cannot register the shell: ") + error->message);
            g_clear_error(&error);
            if (options_.refused) {
                options_.refused();
            }
            return 1;
        }
    }
    const int status = g_application_run(G_APPLICATION(application_), argc, argv);
    End();
    return status != 0 ? status : exitStatus_;
}

void DesktopShell::Quit() {
    if (application_) {
        g_application_quit(G_APPLICATION(application_));
    }
}

void DesktopShell::OnShutdown(GApplication*, gpointer self) {
    // The scene goes while its window still exists.
    static_cast<DesktopShell*>(self)->End();
}

void DesktopShell::OnActivate(GApplication*, gpointer self) {
    auto* shell = static_cast<DesktopShell*>(self);
    if (shell->runtime_) {
        gtk_window_present(shell->window_);
        return;
    }
    shell->Begin("");
}

void DesktopShell::OnOpen(GApplication*, GFile** files, gint count, const gchar*, gpointer self) {
    auto* shell = static_cast<DesktopShell*>(self);
    for (gint i = 0; i < count; ++i) {
        char* uri = g_file_get_uri(files[i]);
        const std::string address = uri ? uri : "";
        g_free(uri);
        if (!shell->runtime_) {
            shell->Begin(address);
        } else {
            gtk_window_present(shell->window_);
            shell->runtime_->SendDeepLink(address);
        }
    }
}

void DesktopShell::Begin(const std::string& launchUrl) {
    window_ = GTK_WINDOW(gtk_application_window_new(application_));
    gtk_window_set_title(window_, options_.title.c_str());
    gtk_window_set_default_size(window_, options_.width, options_.height);
    GtkWidget* overlay = gtk_overlay_new();
    gtk_window_set_child(window_, overlay);
    g_signal_connect(window_, "close-request", G_CALLBACK(OnCloseRequest), this);
    g_signal_connect(window_, "realize", G_CALLBACK(OnRealize), this);

    platform_.Desktop().SetLaunchURL(launchUrl);
    platform_.AttachWindow(application_, window_, GTK_OVERLAY(overlay));
    runtime_ = std::make_unique<Engine::Runtime>(platform_, static_cast<std::uint32_t>(g_get_real_time()));
    // Work posted from another thread wakes the loop, whose frame source then finds a frame due.
    runtime_->SetWakeHook([] { g_main_context_wakeup(nullptr); });
    gate_.Open(runtime_.get());
    builder_(*runtime_);
    networkWatch_ = std::make_unique<NetworkProcessWatch>();
    focus_ = std::make_unique<ApplicationFocus>([this](bool focused) {
        if (runtime_) {
            runtime_->SendApplicationFocus(focused);
        }
    });

    lastTick_ = g_get_monotonic_time();
    // Lines logged between frames are written together by the log's writer thread, handed over at
    // the end of the next frame.
    platform_.Log().SetBuffered(true);
    // The first frame runs before the window is shown: its starts create the web view and begin the
    // page's load, so WebKit's processes start while GTK maps the window instead of after it.
    runtime_->StepFrame(0);
    static GSourceFuncs frameFuncs = {OnFramePrepare, OnFrameCheck, OnFrameDispatch,
                                      nullptr,        nullptr,      nullptr};
    frames_ = g_source_new(&frameFuncs, sizeof(FrameSource));
    reinterpret_cast<FrameSource*>(frames_)->shell = this;
    // Ahead of the window's and WebKit's sources, so that a frame that catches up runs before the
    // work that woke the loop.
    g_source_set_priority(frames_, G_PRIORITY_HIGH);
    g_source_set_name(frames_, "coin-shell frames");
    g_source_attach(frames_, nullptr);
    frameIteration_ = iterations_;
    if (options_.exitAfterSeconds) {
        timedExit_ = std::make_unique<TimedExit>(
            *options_.exitAfterSeconds, options_.screenshotFile, window_,
            [this] { return platform_.ShownView(); },
            [this](int status) {
                if (status != 0) {
                    exitStatus_ = status;
                }
                End();
                g_application_quit(G_APPLICATION(application_));
            });
    }
    gtk_window_present(window_);
}

gint64 DesktopShell::FrameDueAt() {
    const gint64 cadence = lastTick_ + FRAME_US;
    if (woken_) {
        return cadence;
    }
    const std::optional<double> after = runtime_ ? runtime_->NextFrameDue() : std::nullopt;
    if (!after) {
        return -1;
    }
    const double seconds = std::min(*after, LONGEST_SLEEP_SECONDS);
    // Rounded up, so that the frame does not come a microsecond before the wait is over.
    return std::max(cadence, lastTick_ + static_cast<gint64>(std::ceil(seconds * G_USEC_PER_SEC)));
}

gboolean DesktopShell::OnFramePrepare(GSource* source, gint* timeout) {
    DesktopShell* shell = reinterpret_cast<FrameSource*>(source)->shell;
    // An iteration that began after the frame's own and ran no frame was woken by something else.
    if (++shell->iterations_ > shell->frameIteration_ + 1) {
        shell->woken_ = true;
    }
    const gint64 due = shell->FrameDueAt();
    const gint64 now = g_source_get_time(source);
    if (due >= 0 && due <= now) {
        return TRUE;
    }
    *timeout = due < 0 ? -1 : static_cast<gint>((due - now + 999) / 1000);
    return FALSE;
}

gboolean DesktopShell::OnFrameCheck(GSource* source) {
    DesktopShell* shell = reinterpret_cast<FrameSource*>(source)->shell;
    const gint64 now = g_source_get_time(source);
    const gint64 due = shell->FrameDueAt();
    if (due >= 0 && due <= now) {
        return TRUE;
    }
    // Something else woke the loop: when the engine slept longer than a frame, its frame runs first.
    return now - shell->lastTick_ >= FRAME_US;
}

gboolean DesktopShell::OnFrameDispatch(GSource* source, GSourceFunc, gpointer) {
    DesktopShell* shell = reinterpret_cast<FrameSource*>(source)->shell;
    const gint64 now = g_get_monotonic_time();
    const double delta = static_cast<double>(now - shell->lastTick_) / G_USEC_PER_SEC;
    shell->lastTick_ = now;
    shell->frameIteration_ = shell->iterations_;
    shell->woken_ = false;
    if (shell->runtime_) {
        shell->runtime_->StepFrame(delta);
    }
    shell->platform_.Log().FlushSoon();
    // A flush that failed (a full disk) leaves the page's latest save in memory only; it is tried
    // again without waiting for the page to save once more.
    if (shell->flushRetry_ == 0 && shell->platform_.GetSettings().FlushFailed()) {
        shell->flushRetry_ = g_timeout_add_seconds(1, OnFlushRetry, shell);
    }
    return G_SOURCE_CONTINUE;
}

gboolean DesktopShell::OnFlushRetry(gpointer self) {
    auto* shell = static_cast<DesktopShell*>(self);
    Platform::SettingsStore& settings = shell->platform_.GetSettings();
    if (settings.FlushFailed()) {
        try {
            settings.Flush();
        } catch (const Platform::SettingsError&) {
            // Counted by the store, which logs the flush that succeeds again.
            return G_SOURCE_CONTINUE;
        }
    }
    shell->flushRetry_ = 0;
    return G_SOURCE_REMOVE;
}

gboolean DesktopShell::OnCloseRequest(GtkWindow*, gpointer self) {
    // The scene goes first, while the widgets its web view and labels use still exist.
    static_cast<DesktopShell*>(self)->End();
    return FALSE;
}

void DesktopShell::OnRealize(GtkWidget* window, gpointer self) {
    GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(window));
    if (GDK_IS_TOPLEVEL(surface)) {
        g_signal_connect(surface, "notify::state", G_CALLBACK(OnSurfaceState), self);
    }
}

void DesktopShell::OnSurfaceState(GObject* surface, GParamSpec*, gpointer self) {
    auto* shell = static_cast<DesktopShell*>(self);
    const bool minimized =
        (gdk_toplevel_get_state(GDK_TOPLEVEL(surface)) & GDK_TOPLEVEL_STATE_MINIMIZED) != 0;
    if (shell->runtime_ && minimized != shell->paused_) {
        shell->paused_ = minimized;
        shell->runtime_->SendApplicationPause(minimized);
    }
}

void DesktopShell::End() {
    // WebKit ends its processes with the shell: that end is no news.
    networkWatch_.reset();
    focus_.reset();
    if (frames_) {
        g_source_destroy(frames_);
        g_source_unref(frames_);
        frames_ = nullptr;
    }
    if (flushRetry_ != 0) {
        g_source_remove(flushRetry_);
        flushRetry_ = 0;
    }
    if (timedExit_) {
        // Not destroyed here: the timed exit itself may be ending the run.
        timedExit_->Stop();
    }
    if (!runtime_) {
        return;
    }
    platform_.Curl().Stop();
    gate_.Close();
    runtime_.reset();
    platform_.Log().SetBuffered(false);
    if (window_) {
        g_signal_handlers_disconnect_by_data(window_, this);
        if (GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(window_))) {
            g_signal_handlers_disconnect_by_data(surface, this);
        }
    }
    platform_.DetachWindow();
}

}  // namespace CoinShell::Backends::Desktop::Gtk
