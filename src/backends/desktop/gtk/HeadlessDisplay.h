#pragma once

#include <glib.h>

#include <string>
#include <vector>

namespace CoinShell::Backends::Desktop::Gtk {

// A virtual display (Xvfb) and, when none is reachable, a session bus (dbus-daemon), started for a run
// on a machine without a display and stopped when this object goes, or with the shell when it is ended
// by a signal (SIGTERM and SIGINT are handled; any death, SIGKILL too, ends them through the
// parent-death signal). The programs are started from argument vectors, never through a shell.
class HeadlessDisplay {
public:
    HeadlessDisplay() = default;
    ~HeadlessDisplay();
    HeadlessDisplay(const HeadlessDisplay&) = delete;
    HeadlessDisplay& operator=(const HeadlessDisplay&) = delete;

    // Starts both and points this process's environment at them; throws std::runtime_error on failure.
    void Start();
    void Stop();

    const std::string& Display() const { return display_; }

private:
    static std::string SpawnAndReadLine(const std::vector<std::string>& arguments, GPid& pid);

    GPid displayPid_ = 0;
    GPid busPid_ = 0;
    bool handlingSignals_ = false;
    std::string display_;
};

}  // namespace CoinShell::Backends::Desktop::Gtk
