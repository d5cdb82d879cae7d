#include "backends/desktop/gtk/ApplicationFocus.h"

namespace CoinShell::Backends::Desktop::Gtk {

namespace {
// Long enough for a window manager to hand the focus from a closing dialog back to its parent on a
// busy machine, short enough that the page hears of a real loss at once to a person.
constexpr guint LOSS_SETTLE_MS = 250;
}  // namespace

// GTK keeps ownership of the toplevel list, so a reference of our own is taken and dropped in the
// destructor. Windows already open are watched by hand, since items-changed reports later changes
// only. The listener may be called before the constructor returns.
ApplicationFocus::ApplicationFocus(Listener listener)
    : listener_(std::move(listener)), windows_(G_LIST_MODEL(g_object_ref(gtk_window_get_toplevels()))) {
    windowsHandler_ = g_signal_connect(windows_, "items-changed", G_CALLBACK(OnWindowsChanged), this);
    Watch(0, g_list_model_get_n_items(windows_));
    Check();
}

// The timer, the handlers and the weak references all carry this pointer, so each is removed
// before the object goes.
ApplicationFocus::~ApplicationFocus() {
    if (lossTimer_ != 0) {
        g_source_remove(lossTimer_);
    }
    for (const auto& [window, handler] : watched_) {
        g_signal_handler_disconnect(window, handler);
        g_object_weak_unref(window, OnWindowGone, this);
    }
    g_signal_handler_disconnect(windows_, windowsHandler_);
    g_object_unref(windows_);
}

void ApplicationFocus::Watch(guint position, guint count) {
    for (guint i = position; i < position + count; ++i) {
        auto* window = static_cast<GObject*>(g_list_model_get_item(windows_, i));
        const gulong handler =
            g_signal_connect(window, "notify::is-active", G_CALLBACK(OnActiveChanged), this);
        g_object_weak_ref(window, OnWindowGone, this);
        watched_.emplace_back(window, handler);
        // Drops the reference the list handed out, so watching never keeps a window alive; the
        // weak reference clears the entry when the window goes.
        g_object_unref(window);
    }
}

// The removed count is not needed: AnyActive asks the current list, and OnWindowGone drops dead
// entries. With position 2 and added 1, only the window at index 2 is newly watched.
void ApplicationFocus::OnWindowsChanged(GListModel*, guint position, guint, guint added, gpointer self) {
    auto* focus = static_cast<ApplicationFocus*>(self);
    focus->Watch(position, added);
    focus->Check();
}

void ApplicationFocus::OnActiveChanged(GObject*, GParamSpec*, gpointer self) {
    static_cast<ApplicationFocus*>(self)->Check();
}

void ApplicationFocus::OnWindowGone(gpointer self, GObject* window) {
    auto& watched = static_cast<ApplicationFocus*>(self)->watched_;
    std::erase_if(watched, [window](const auto& entry) { return entry.first == window; });
}

bool ApplicationFocus::AnyActive() const {
    const guint count = g_list_model_get_n_items(windows_);
    for (guint i = 0; i < count; ++i) {
        auto* window = static_cast<GtkWindow*>(g_list_model_get_item(windows_, i));
        const bool active = gtk_window_is_active(window);
        g_object_unref(window);
        if (active) {
            return true;
        }
    }
    return false;
}

// A running timer is not restarted by further notifications. If focus leaves at 0 ms and another
// window becomes active at 100 ms, the timer is cancelled and the listener hears nothing.
void ApplicationFocus::Check() {
    if (AnyActive()) {
        if (lossTimer_ != 0) {
            g_source_remove(lossTimer_);
            lossTimer_ = 0;
        }
        if (!focused_) {
            focused_ = true;
            listener_(true);
        }
    } else if (focused_ && lossTimer_ == 0) {
        lossTimer_ = g_timeout_add(LOSS_SETTLE_MS, OnLossSettled, this);
    }
}

gboolean ApplicationFocus::OnLossSettled(gpointer self) {
    auto* focus = static_cast<ApplicationFocus*>(self);
    // Returning G_SOURCE_REMOVE ends this source, so its id is forgotten first; otherwise Check or
    // the destructor would remove a source that no longer exists.
    focus->lossTimer_ = 0;
    if (focus->focused_ && !focus->AnyActive()) {
        focus->focused_ = false;
        focus->listener_(false);
    }
    return G_SOURCE_REMOVE;
}

}  // namespace CoinShell::Backends::Desktop::Gtk
