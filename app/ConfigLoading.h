#pragma once

#include <filesystem>

#include "Arguments.h"
#include "Config.h"
#include "StartFailure.h"

namespace CoinShell::App {

// The configuration: of the file given with --config, or else of config.json in the data folder when
// there is one, or the defaults; --url replaces its address. A failure names a file that cannot be
// read as one.
StartResult<ShellConfig> LoadConfiguration(const Arguments& arguments,
                                           const std::filesystem::path& dataFolder);

}  // namespace CoinShell::App
