#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <utility>
#include <vector>

namespace CoinShell::Backends::Desktop::Gtk {

// Whether the application has the input focus, that is whether any of its windows is active: the
// main window, the test store's dialogs, the inspector. Each change is told once. Focus that moves
// between the application's own windows passes through a moment in which none of them is active, so
// a loss is told only once no window has become active again for a short while; a gain is told at
// once.
class ApplicationFocus {
public:
    using Listener = std::function<void(bool focused)>;

    explicit ApplicationFocus(Listener listener);
    ~ApplicationFocus();
    ApplicationFocus(const ApplicationFocus&) = delete;
    ApplicationFocus& operator=(const ApplicationFocus&) = delete;

private:
    static void OnWindowsChanged(GListModel* windows, guint position, guint removed, guint added,
                                 gpointer self);
    static void OnActiveChanged(GObject* window, GParamSpec*, gpointer self);
    static void OnWindowGone(gpointer self, GObject* window);
    static gboolean OnLossSettled(gpointer self);
    void Watch(guint position, guint count);
    void Check();
    bool AnyActive() const;

    Listener listener_;
    GListModel* windows_;
    // The windows whose activity is watched, with the handler to disconnect when this goes first.
    std::vector<std::pair<GObject*, gulong>> watched_;
    gulong windowsHandler_ = 0;
    guint lossTimer_ = 0;
    // What was told last; false until a window first becomes active.
    bool focused_ = false;
};

}  // namespace CoinShell::Backends::Desktop::Gtk
