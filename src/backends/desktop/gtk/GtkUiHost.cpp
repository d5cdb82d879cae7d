/*
 * Mirrors engine labels as GTK labels laid over the web view. Attaching creates the widget, places
 * it by its placement name and hands over to the update step, which copies text, colour and
 * visibility; detaching undoes this. The map from engine label to widget ties these steps
 * together, so the overlay and placements must be set before a label is attached.
 */
#include "backends/desktop/gtk/GtkUiHost.h"

#include <algorithm>

namespace CoinShell::Backends::Desktop::Gtk {

namespace {
guint16 Channel(float value) {
    // Pango takes 16-bit channels, so out-of-range values are clamped before scaling: 0.5 becomes
    // 32767, and 1.5 becomes 65535 instead of overflowing.
    return static_cast<guint16>(std::clamp(value, 0.0f, 1.0f) * 65535.0f);
}
}  // namespace

GtkUiHost::~GtkUiHost() {
    // Gives back the reference taken for each label at attach; the overlay holds its own.
    for (auto& [text, label] : labels_) {
        g_object_unref(label);
    }
}

void GtkUiHost::SetPlacement(const std::string& objectName, GtkAlign horizontal, GtkAlign vertical) {
    placements_[objectName] = {horizontal, vertical};
}

void GtkUiHost::Attach(Platform::UiLabel& text) {
    // Without an overlay the label is not remembered, so later changes to it do nothing until it
    // is attached again.
    if (!overlay_ || labels_.contains(&text)) {
        return;
    }
    GtkWidget* label = gtk_label_new(nullptr);
    g_object_ref_sink(label);
    gtk_label_set_wrap(GTK_LABEL(label), TRUE);
    gtk_label_set_justify(GTK_LABEL(label), GTK_JUSTIFY_CENTER);
    // Pointer input passes through the text to what lies beneath it.
    gtk_widget_set_can_target(label, FALSE);
    Placement placement{GTK_ALIGN_CENTER, GTK_ALIGN_CENTER};
    if (auto found = placements_.find(text.PlacementName()); found != placements_.end()) {
        placement = found->second;
    }
    gtk_widget_set_halign(label, placement.horizontal);
    gtk_widget_set_valign(label, placement.vertical);
    gtk_widget_set_margin_start(label, 8);
    gtk_widget_set_margin_end(label, 8);
    gtk_widget_set_margin_top(label, 8);
    gtk_widget_set_margin_bottom(label, 8);
    gtk_overlay_add_overlay(overlay_, label);
    labels_[&text] = GTK_LABEL(label);
    Changed(text);
}

void GtkUiHost::Changed(Platform::UiLabel& text) {
    GtkLabel* label = LabelOf(text);
    if (!label) {
        return;
    }
    gtk_label_set_text(label, text.GetText().c_str());
    const Platform::Color& color = text.GetColor();
    PangoAttrList* attributes = pango_attr_list_new();
    pango_attr_list_insert(attributes,
                           pango_attr_foreground_new(Channel(color.r), Channel(color.g), Channel(color.b)));
    pango_attr_list_insert(attributes, pango_attr_foreground_alpha_new(Channel(color.a)));
    gtk_label_set_attributes(label, attributes);
    pango_attr_list_unref(attributes);
    gtk_widget_set_visible(GTK_WIDGET(label), text.IsShown() && !text.GetText().empty());
}

void GtkUiHost::Detach(Platform::UiLabel& text) {
    auto found = labels_.find(&text);
    if (found == labels_.end()) {
        return;
    }
    GtkWidget* label = GTK_WIDGET(found->second);
    // The widget may have left the overlay already, and only a current child may be removed from
    // it.
    if (overlay_ && gtk_widget_get_parent(label) == GTK_WIDGET(overlay_)) {
        gtk_overlay_remove_overlay(overlay_, label);
    }
    g_object_unref(label);
    labels_.erase(found);
}

GtkLabel* GtkUiHost::LabelOf(const Platform::UiLabel& text) const {
    auto found = labels_.find(&text);
    return found == labels_.end() ? nullptr : found->second;
}

}  // namespace CoinShell::Backends::Desktop::Gtk
