#pragma once

#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <functional>
#include <optional>
#include <string>

#include "engine/Lifetime.h"

namespace CoinShell::Backends::Desktop::Gtk {

// How long past the exit time a screenshot waits for a page that is still loading.
inline constexpr int SCREENSHOT_WAIT_SECONDS = 20;

// The end of a timed run: once its seconds are over the run ends, and when a screenshot is asked for,
// the window is written to it first. The screenshot waits for the page to be drawn, at most
// SCREENSHOT_WAIT_SECONDS past the exit time, as on a busy machine the page may need longer than the
// run was given; out of time, it takes the window as it is.
class TimedExit : public Engine::Lifetime {
public:
    // The web view the window shows, or none.
    using ViewSource = std::function<WebKitWebView*()>;
    // Ends the run with the given exit status: 0, or 1 when no screenshot could be written.
    using Ended = std::function<void(int status)>;

    TimedExit(double seconds, std::optional<std::string> screenshotFile, GtkWindow* window, ViewSource view,
              Ended ended);
    ~TimedExit();
    TimedExit(const TimedExit&) = delete;
    TimedExit& operator=(const TimedExit&) = delete;

    // Nothing more happens: the run ended otherwise.
    void Stop();

private:
    static gboolean OnTimer(gpointer self);
    // WebKit may answer after this is gone.
    static void OnPainted(GObject* view, GAsyncResult* result, gpointer exit);

    // The web view has shown a page to its end, so a screenshot shows it.
    bool PageShown() const;
    // One step towards a screenshot of the drawn page; true once it is written.
    bool PollScreenshot(gint64 now);
    // Writes the window as it is, out of time; the exit status.
    int WriteAsItIs() const;
    void End(int status);

    std::optional<std::string> screenshotFile_;
    GtkWindow* window_;
    ViewSource view_;
    Ended ended_;
    gint64 due_ = 0;
    guint timer_ = 0;
    bool stopped_ = false;
    enum class Capture { Waiting, Painting, Ready };
    Capture capture_ = Capture::Waiting;
    gint64 shownSince_ = 0;
    gint64 paintingSince_ = 0;
};

}  // namespace CoinShell::Backends::Desktop::Gtk
