#pragma once

#include <optional>
#include <string>
#include <vector>

#include "backends/desktop/gtk/DesktopDevice.h"

namespace CoinShell::App {

using Backends::Desktop::Gtk::SafeAreaInsets;

// A phone whose screen the window imitates: its size in logical pixels and its safe-area insets.
struct DevicePreset {
    const char* name = nullptr;
    int width = 0;
    int height = 0;
    SafeAreaInsets insets;
};

const std::vector<DevicePreset>& DevicePresets();
const DevicePreset* FindDevicePreset(const std::string& name);
// The presets' names, separated by ", ".
std::string DevicePresetNames();

// "L,T,R,B" with four non-negative integers; none when the text is not of that form.
std::optional<SafeAreaInsets> ParseSafeArea(const std::string& text);

// The application identifier on the session bus. A shell with its own data folder is an instance of
// its own, so test runs with separate folders never hand their addresses to each other.
std::string ApplicationIdFor(const std::optional<std::string>& dataDir);

}  // namespace CoinShell::App
