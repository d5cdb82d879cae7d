#pragma once

#include <string>

namespace CoinShell::Backends::Desktop::Gtk {

// WebKit runs its web content in a sandbox made with bubblewrap (Linux namespaces). Where it cannot
// make one (a chroot whose / is not a mount point, a container without mount namespaces) WebKit stops
// the program with a fatal error that names only its helper. This turns that stop into one line that
// says what failed, why, and what the user may do; the sandbox itself is never switched off here.
void WatchForWebSandboxFailure();

// WebKit's fatal messages when its web content or its bus proxy could not be launched.
bool IsWebProcessLaunchFailure(const std::string& message);

// The line for a sandbox that could not start, with bubblewrap's own reason.
std::string WebSandboxFailureText(const std::string& reason);

}  // namespace CoinShell::Backends::Desktop::Gtk
