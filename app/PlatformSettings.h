#pragma once

#include "ArgumentCheck.h"
#include "Arguments.h"
#include "ShellFolders.h"
#include "backends/desktop/gtk/DesktopPlatform.h"
#include "backends/desktop/gtk/DesktopShell.h"
#include "engine/Log.h"

namespace CoinShell {

// What the desktop platform is made with: the log, the page's folders and web data, the screen.
Engine::Desktop::DesktopPlatformSettings PlatformSettingsFor(const Arguments& arguments,
                                                             const ShellFolders& folders,
                                                             const ScreenChoice& screen,
                                                             Engine::LogLevel stderrLevel);

// What the shell runs with: its instance on the session bus, the window's size and a timed run.
Engine::Desktop::ShellOptions ShellOptionsFor(const Arguments& arguments, const ScreenChoice& screen);

}  // namespace CoinShell
