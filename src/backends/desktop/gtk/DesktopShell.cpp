#include "backends/desktop/gtk/DesktopShell.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <system_error>

#include "backends/desktop/gtk/DesktopPlatform.h"
#include "engine/Log.h"

namespace Engine::Desktop {

namespace {
// The shortest time between two frames.
constexpr gint64 FRAME_US = 16 * 1000;
// A wait longer than this is looked at again after it; a frame at that time finds nothing due.
constexpr double LONGEST_SLEEP_SECONDS = 3600;
// A screenshot waits this long past the exit time for a page that is still loading, as on a busy
// machine the page may need longer than the run was given.
constexpr gint64 SCREENSHOT_GRACE_US = SCREENSHOT_WAIT_SECONDS * G_USEC_PER_SEC;
constexpr guint SCREENSHOT_POLL_MS = 250;
constexpr gint64 SCREENSHOT_SETTLE_US = G_USEC_PER_SEC / 2;
constexpr gint64 SCREENSHOT_PAINT_LIMIT_US = 2 * G_USEC_PER_SEC;
struct FrameSource {
    GSource source;
    DesktopShell* shell;
};
}  // namespace

void PostGate::Open(Runtime* runtime) {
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
    *self_ = nullptr;
    End();
    if (application_) {
        g_object_unref(application_);
    }
}

int DesktopShell::Run(int argc, char** argv) {
    // The C library's heap thresholds stay its own: after the first large buffer is freed it keeps
    // buffers of that size in the heap by itself, and fixed higher ones only raised the peak.
    application_ = gtk_application_new(options_.applicationId.c_str(), G_APPLICATION_HANDLES_OPEN);
    g_signal_connect(application_, "activate", G_CALLBACK(OnActivate), this);
    g_signal_connect(application_, "open", G_CALLBACK(OnOpen), this);
    g_signal_connect(application_, "shutdown", G_CALLBACK(OnShutdown), this);
    if (options_.primaryOnly) {
        GError* error = nullptr;
        const bool registered = g_application_register(G_APPLICATION(application_), nullptr, &error);
        if (!registered || g_application_get_is_remote(G_APPLICATION(application_))) {
            Log::Error(registered ? std::string("Another coin-shell runs on this data folder")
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
    runtime_ = std::make_unique<Runtime>(platform_, static_cast<std::uint32_t>(g_get_real_time()));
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
        exitDue_ = g_get_monotonic_time() + static_cast<gint64>(*options_.exitAfterSeconds * G_USEC_PER_SEC);
        exitTimer_ =
            g_timeout_add(static_cast<guint>(*options_.exitAfterSeconds * 1000.0), OnExitTimer, this);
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
    SettingsStore& settings = shell->platform_.GetSettings();
    if (settings.FlushFailed()) {
        try {
            settings.Flush();
        } catch (const SettingsError&) {
            // Counted by the store, which logs the flush that succeeds again.
            return G_SOURCE_CONTINUE;
        }
    }
    shell->flushRetry_ = 0;
    return G_SOURCE_REMOVE;
}

gboolean DesktopShell::OnExitTimer(gpointer self) {
    auto* shell = static_cast<DesktopShell*>(self);
    shell->exitTimer_ = 0;
    const gint64 now = g_get_monotonic_time();
    if (shell->options_.screenshotFile && shell->window_ && now < shell->exitDue_ + SCREENSHOT_GRACE_US) {
        if (shell->PollScreenshot(now)) {
            shell->End();
            g_application_quit(G_APPLICATION(shell->application_));
        } else {
            shell->exitTimer_ = g_timeout_add(SCREENSHOT_POLL_MS, OnExitTimer, self);
        }
        return G_SOURCE_REMOVE;
    }
    if (shell->options_.screenshotFile && shell->window_) {
        // Out of time: the window as it is, or the reason there is none.
        const auto written = WriteScreenshot(GTK_WIDGET(shell->window_), *shell->options_.screenshotFile);
        if (written.Ok()) {
            Log::Warning("Screenshot written to " + *shell->options_.screenshotFile + " (" + written.Value() +
                         ") before the page was drawn");
        } else {
            Log::Error("Screenshot failed: " + written.GetError().text);
            shell->exitStatus_ = 1;
        }
    }
    shell->End();
    g_application_quit(G_APPLICATION(shell->application_));
    return G_SOURCE_REMOVE;
}

bool DesktopShell::PollScreenshot(gint64 now) {
    if (!PageShown()) {
        shownSince_ = 0;
        capture_ = Capture::Waiting;
        return false;
    }
    if (shownSince_ == 0) {
        shownSince_ = now;
    }
    switch (capture_) {
        case Capture::Waiting:
            // A view that was hidden draws its page again only some frames after it is shown; two
            // animation frames of the page then mean its content has been drawn. The shell's script
            // runs in a world of its own, apart from the page's scripts.
            if (now - shownSince_ >= SCREENSHOT_SETTLE_US) {
                capture_ = Capture::Painting;
                paintingSince_ = now;
                webkit_web_view_call_async_javascript_function(
                    WEBKIT_WEB_VIEW(gtk_overlay_get_child(platform_.Overlay())),
                    "await new Promise(r => requestAnimationFrame(() => requestAnimationFrame(r)));", -1,
                    nullptr, "coin-shell-screenshot", nullptr, nullptr, OnPainted,
                    new std::shared_ptr<DesktopShell*>(self_));
            }
            return false;
        case Capture::Painting:
            if (now - paintingSince_ > SCREENSHOT_PAINT_LIMIT_US) {
                capture_ = Capture::Waiting;
            }
            return false;
        case Capture::Ready: {
            // A window in the middle of a redraw has nothing to show yet; the next poll tries again.
            const auto written = WriteScreenshot(GTK_WIDGET(window_), *options_.screenshotFile);
            if (written.IsError()) {
                return false;
            }
            Log::Info("Screenshot written to " + *options_.screenshotFile + " (" + written.Value() + ")");
            return true;
        }
    }
    return false;
}

void DesktopShell::OnPainted(GObject* view, GAsyncResult* result, gpointer kept) {
    std::unique_ptr<std::shared_ptr<DesktopShell*>> token(static_cast<std::shared_ptr<DesktopShell*>*>(kept));
    GError* error = nullptr;
    if (JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, &error)) {
        g_object_unref(value);
    }
    g_clear_error(&error);
    DesktopShell* shell = **token;
    if (!shell || shell->capture_ != Capture::Painting || !shell->runtime_) {
        return;
    }
    // The frame the page drew still has to pass through the window's own frame: the next poll takes it.
    shell->capture_ = Capture::Ready;
}

bool DesktopShell::PageShown() const {
    GtkOverlay* overlay = platform_.Overlay();
    GtkWidget* child = overlay ? gtk_overlay_get_child(overlay) : nullptr;
    if (!child || !WEBKIT_IS_WEB_VIEW(child) || !gtk_widget_get_visible(child)) {
        return false;
    }
    WebKitWebView* view = WEBKIT_WEB_VIEW(child);
    return webkit_web_view_get_uri(view) && !webkit_web_view_is_loading(view);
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
    if (exitTimer_ != 0) {
        g_source_remove(exitTimer_);
        exitTimer_ = 0;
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

bool DesktopShell::SaveScreenshot(GtkWidget* window, const std::string& file) {
    const auto written = WriteScreenshot(window, file);
    if (written.IsError()) {
        Log::Error("Screenshot failed: " + written.GetError().text);
        return false;
    }
    return true;
}

Result<std::string> DesktopShell::WriteScreenshot(GtkWidget* window, const std::string& file) {
    // A window that is not drawn yet may be by the next try.
    const auto notYet = [](const char* why) {
        return Error{std::make_error_code(std::errc::resource_unavailable_try_again), why};
    };
    const int width = gtk_widget_get_width(window);
    const int height = gtk_widget_get_height(window);
    GskRenderer* renderer = gtk_native_get_renderer(GTK_NATIVE(window));
    if (width <= 0 || height <= 0 || !renderer) {
        return notYet("the window is not shown");
    }
    GdkPaintable* paintable = gtk_widget_paintable_new(window);
    GtkSnapshot* snapshot = gtk_snapshot_new();
    gdk_paintable_snapshot(paintable, snapshot, width, height);
    GskRenderNode* node = gtk_snapshot_free_to_node(snapshot);
    g_object_unref(paintable);
    if (!node) {
        return notYet("the window has drawn nothing");
    }
    // On a scaled display the window shows scale × scale device pixels per logical one: the picture
    // keeps them all, as sharp as the window.
    const int scale = std::max(1, gtk_widget_get_scale_factor(window));
    if (scale > 1) {
        GskTransform* enlarge =
            gsk_transform_scale(nullptr, static_cast<float>(scale), static_cast<float>(scale));
        GskRenderNode* scaled = gsk_transform_node_new(node, enlarge);
        gsk_transform_unref(enlarge);
        gsk_render_node_unref(node);
        node = scaled;
    }
    graphene_rect_t bounds{{0.0F, 0.0F},
                           {static_cast<float>(width * scale), static_cast<float>(height * scale)}};
    GdkTexture* texture = gsk_renderer_render_texture(renderer, node, &bounds);
    gsk_render_node_unref(node);
    if (!texture) {
        return notYet("the window could not be rendered");
    }
    const bool saved = gdk_texture_save_to_png(texture, file.c_str());
    const std::string size = std::to_string(gdk_texture_get_width(texture)) + "x" +
                             std::to_string(gdk_texture_get_height(texture));
    g_object_unref(texture);
    if (!saved) {
        return Error{std::make_error_code(std::errc::io_error), "cannot write " + file};
    }
    return size + " pixels, scale " + std::to_string(scale);
}

}  // namespace Engine::Desktop
