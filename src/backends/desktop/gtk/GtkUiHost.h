#pragma once

#include <gtk/gtk.h>

#include <string>
#include <unordered_map>

#include "platform/UiHost.h"

namespace CoinShell::Backends::Desktop::Gtk {

// Shows the engine's text labels as GTK labels in the overlay above the web view.
class GtkUiHost : public Platform::UiHost {
public:
    GtkUiHost() = default;
    ~GtkUiHost() override;
    GtkUiHost(const GtkUiHost&) = delete;
    GtkUiHost& operator=(const GtkUiHost&) = delete;

    void SetOverlay(GtkOverlay* overlay) { overlay_ = overlay; }
    // Where the labels of objects with this name sit; others are centred.
    void SetPlacement(const std::string& objectName, GtkAlign horizontal, GtkAlign vertical);

    void Attach(Platform::UiLabel& text) override;
    void Changed(Platform::UiLabel& text) override;
    void Detach(Platform::UiLabel& text) override;

    // The GTK label that shows this engine label, or none.
    GtkLabel* LabelOf(const Platform::UiLabel& text) const;

private:
    struct Placement {
        GtkAlign horizontal;
        GtkAlign vertical;
    };
    GtkOverlay* overlay_ = nullptr;
    std::unordered_map<std::string, Placement> placements_;
    std::unordered_map<const Platform::UiLabel*, GtkLabel*> labels_;
};

}  // namespace CoinShell::Backends::Desktop::Gtk
