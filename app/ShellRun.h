#pragma once

#include "Arguments.h"
#include "Config.h"
#include "ShellFolders.h"
#include "backends/desktop/gtk/DesktopPlatform.h"
#include "backends/desktop/gtk/DesktopShell.h"

namespace CoinShell::App {

// What a run of the shell is made of, once the command line, the folders and the configuration hold.
struct ShellRunSettings {
    ShellConfig config;
    ShellFolders folders;
    Backends::Desktop::Gtk::DesktopPlatformSettings platform;
    Backends::Desktop::Gtk::ShellOptions shell;
};

// For a shell that a WebDriver server started without --automation: says so and lets the server's
// session hear that there is no view for it; the exit status.
int RefuseUnaskedSession();

// Opens the bridge log and the display (a virtual one with --headless), runs the shell until its
// window closes and gives its exit status. program is the program's name for GTK.
int RunShell(const char* program, const Arguments& arguments, ShellRunSettings run);

}  // namespace CoinShell::App
