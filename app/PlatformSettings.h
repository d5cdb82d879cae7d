#pragma once

#include "ArgumentCheck.h"
#include "Arguments.h"
#include "ShellFolders.h"
#include "backends/desktop/gtk/DesktopPlatform.h"
#include "backends/desktop/gtk/DesktopShell.h"
#include "engine/Log.h"

namespace CoinShell::App {

// What the desktop platform is made with: the log, the page's folders and web data, the screen.
Backends::Desktop::Gtk::DesktopPlatformSettings PlatformSettingsFor(const Arguments& arguments,
                                                                    const ShellFolders& folders,
                                                                    const ScreenChoice& screen,
                                                                    Platform::LogLevel stderrLevel);

// What the shell runs with: its instance on the session bus, the window's size and a timed run.
Backends::Desktop::Gtk::ShellOptions ShellOptionsFor(const Arguments& arguments, const ScreenChoice& screen);

}  // namespace CoinShell::App
