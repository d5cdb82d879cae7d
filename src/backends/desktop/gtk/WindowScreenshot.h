#pragma once

#include <gtk/gtk.h>

#include <string>

#include "platform/Result.h"

namespace CoinShell::Backends::Desktop::Gtk {

// Writes a PNG of the window's current content at the device pixels the window shows: the picture's
// size and the display's scale ("960x1708 pixels, scale 2"), or what went wrong.
Platform::Result<std::string> WriteScreenshot(GtkWidget* window, const std::string& file);

}  // namespace CoinShell::Backends::Desktop::Gtk
