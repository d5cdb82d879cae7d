#include "backends/desktop/gtk/TimedExit.h"

#include <memory>

#include "backends/desktop/gtk/WindowScreenshot.h"
#include "engine/Log.h"

namespace CoinShell::Backends::Desktop::Gtk {

namespace {
constexpr gint64 SCREENSHOT_GRACE_US = SCREENSHOT_WAIT_SECONDS * G_USEC_PER_SEC;
constexpr guint SCREENSHOT_POLL_MS = 250;
constexpr gint64 SCREENSHOT_SETTLE_US = G_USEC_PER_SEC / 2;
constexpr gint64 SCREENSHOT_PAINT_LIMIT_US = 2 * G_USEC_PER_SEC;
}  // namespace

TimedExit::TimedExit(double seconds, std::optional<std::string> screenshotFile, GtkWindow* window,
                     ViewSource view, Ended ended)
    : screenshotFile_(std::move(screenshotFile)),
      window_(window),
      view_(std::move(view)),
      ended_(std::move(ended)),
      due_(g_get_monotonic_time() + static_cast<gint64>(seconds * G_USEC_PER_SEC)),
      timer_(g_timeout_add(static_cast<guint>(seconds * 1000.0), OnTimer, this)) {}

TimedExit::~TimedExit() {
    EndLife();
    Stop();
}

void TimedExit::Stop() {
    stopped_ = true;
    if (timer_ != 0) {
        g_source_remove(timer_);
        timer_ = 0;
    }
}

void TimedExit::End(int status) {
    Stop();
    // Last: the run's end may destroy this.
    ended_(status);
}

gboolean TimedExit::OnTimer(gpointer self) {
    auto* exit = static_cast<TimedExit*>(self);
    exit->timer_ = 0;
    const gint64 now = g_get_monotonic_time();
    if (exit->screenshotFile_ && now < exit->due_ + SCREENSHOT_GRACE_US) {
        if (exit->PollScreenshot(now)) {
            exit->End(0);
        } else {
            exit->timer_ = g_timeout_add(SCREENSHOT_POLL_MS, OnTimer, self);
        }
        return G_SOURCE_REMOVE;
    }
    exit->End(exit->screenshotFile_ ? exit->WriteAsItIs() : 0);
    return G_SOURCE_REMOVE;
}

int TimedExit::WriteAsItIs() const {
    // Out of time: the window as it is, or the reason there is none.
    const auto written = WriteScreenshot(GTK_WIDGET(window_), *screenshotFile_);
    if (written.Ok()) {
        Engine::Log::Warning("Screenshot written to " + *screenshotFile_ + " (" + written.Value() +
                             ") before the page was drawn");
        return 0;
    }
    Engine::Log::Error("Screenshot failed: " + written.GetError().text);
    return 1;
}

bool TimedExit::PollScreenshot(gint64 now) {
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
                    view_(), "await new Promise(r => requestAnimationFrame(() => requestAnimationFrame(r)));",
                    -1, nullptr, "coin-shell-screenshot", nullptr, nullptr, OnPainted,
                    new Engine::WeakRef<TimedExit>(this));
            }
            return false;
        case Capture::Painting:
            if (now - paintingSince_ > SCREENSHOT_PAINT_LIMIT_US) {
                capture_ = Capture::Waiting;
            }
            return false;
        case Capture::Ready: {
            // A window in the middle of a redraw has nothing to show yet; the next poll tries again.
            const auto written = WriteScreenshot(GTK_WIDGET(window_), *screenshotFile_);
            if (written.IsError()) {
                return false;
            }
            Engine::Log::Info("Screenshot written to " + *screenshotFile_ + " (" + written.Value() + ")");
            return true;
        }
    }
    return false;
}

void TimedExit::OnPainted(GObject* view, GAsyncResult* result, gpointer exit) {
    std::unique_ptr<Engine::WeakRef<TimedExit>> kept(static_cast<Engine::WeakRef<TimedExit>*>(exit));
    GError* error = nullptr;
    if (JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, &error)) {
        g_object_unref(value);
    }
    g_clear_error(&error);
    TimedExit* live = kept->Get();
    if (!live || live->stopped_ || live->capture_ != Capture::Painting) {
        return;
    }
    // The frame the page drew still has to pass through the window's own frame: the next poll takes it.
    live->capture_ = Capture::Ready;
}

bool TimedExit::PageShown() const {
    WebKitWebView* view = view_();
    if (!view || !gtk_widget_get_visible(GTK_WIDGET(view))) {
        return false;
    }
    return webkit_web_view_get_uri(view) && !webkit_web_view_is_loading(view);
}

}  // namespace CoinShell::Backends::Desktop::Gtk
