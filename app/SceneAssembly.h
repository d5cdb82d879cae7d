#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "BridgeLog.h"
#include "Config.h"
#include "backends/desktop/gtk/DesktopPlatform.h"
#include "backends/desktop/gtk/DesktopShell.h"
#include "engine/Runtime.h"
#include "engine/StoredSettings.h"

namespace CoinShell::App {

using Backends::Desktop::Gtk::DesktopPlatform;
using Backends::Desktop::Gtk::PostGate;
using Engine::Runtime;
using Platform::SettingsStore;

struct SceneSettings {
    ShellConfig config;
    std::filesystem::path dataFolder;
    std::optional<std::string> storeAnswer;
    // Every page message in either direction goes here too, when set.
    std::shared_ptr<BridgeLog> bridgeLog;
};

// The stored settings of the shell, kept in the data folder; their checkpoints wait for the idle main loop.
std::unique_ptr<SettingsStore> OpenSettings(const std::filesystem::path& dataFolder);
// Gives the platform the services that depend on the configuration (attribution, test store).
void PrepareServices(DesktopPlatform& platform, const SceneSettings& settings, PostGate& gate);
// Builds the scene: the store manager wakes before the purchase handler, which wires itself to it.
void AssembleScene(Runtime& runtime, DesktopPlatform& platform, const SceneSettings& settings);

}  // namespace CoinShell::App
