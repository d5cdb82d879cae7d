/*
 * Records a shown window's content as a render node, draws it with the window's own renderer and
 * saves the texture as a PNG. Failures before saving are reported as "try again", a failed save as
 * an I/O error. Each object made on the way is released by hand once the next step has used it.
 */
#include "backends/desktop/gtk/WindowScreenshot.h"

#include <algorithm>
#include <system_error>

namespace CoinShell::Backends::Desktop::Gtk {

Platform::Result<std::string> WriteScreenshot(GtkWidget* window, const std::string& file) {
    // A window that is not drawn yet may be by the next try.
    const auto notYet = [](const char* why) {
        return Platform::Error{std::make_error_code(std::errc::resource_unavailable_try_again), why};
    };
    const int width = gtk_widget_get_width(window);
    const int height = gtk_widget_get_height(window);
    // The renderer belongs to the window, so it is not released here; it is null until the window
    // is realized.
    GskRenderer* renderer = gtk_native_get_renderer(GTK_NATIVE(window));
    if (width <= 0 || height <= 0 || !renderer) {
        return notYet("the window is not shown");
    }
    GdkPaintable* paintable = gtk_widget_paintable_new(window);
    GtkSnapshot* snapshot = gtk_snapshot_new();
    gdk_paintable_snapshot(paintable, snapshot, width, height);
    // This call also frees the snapshot, and gives null when nothing was drawn into it.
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
        // The new node keeps its own references to the child and the transform, so both local ones
        // are dropped.
        GskRenderNode* scaled = gsk_transform_node_new(node, enlarge);
        gsk_transform_unref(enlarge);
        gsk_render_node_unref(node);
        node = scaled;
    }
    // The area in device pixels: a 480x854 window at scale 2 gives 960x1708.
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
        return Platform::Error{std::make_error_code(std::errc::io_error), "cannot write " + file};
    }
    return size + " pixels, scale " + std::to_string(scale);
}

}  // namespace CoinShell::Backends::Desktop::Gtk
