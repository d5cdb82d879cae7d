#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "Arguments.h"
#include "StartFailure.h"

namespace CoinShell::App {

// The folders the shell keeps its files in, made before the start goes on.
struct ShellFolders {
    std::filesystem::path data;
    std::filesystem::path cache;
    // The log file: the one given, or the state folder's with --state-log; none without either.
    std::optional<std::string> logFile;
    // What was ignored in the XDG variables of the folders in use, to be logged once the log is set up.
    std::vector<std::string> warnings;
};

// The data and cache folders (of --data-dir, or else of XDG_DATA_HOME and XDG_CACHE_HOME under
// home) and the state folder's log file, each folder made; a failure names the folder that cannot be
// made. The state folder is made without a check: a log file that cannot be opened is reported by
// the log.
StartResult<ShellFolders> ResolveFolders(const Arguments& arguments, const std::filesystem::path& home);

}  // namespace CoinShell::App
