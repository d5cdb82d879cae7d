/*
 * Decides where data, cache and log file go, creates the folders and collects warnings about
 * ignored variables. The three XDG folders are worked out up front, even when --data-dir makes
 * some of them irrelevant, and the last loop sorts out which warnings matter.
 */
#include "ShellFolders.h"

#include <cstdlib>
#include <system_error>
#include <utility>

#include "XdgFolders.h"

namespace fs = std::filesystem;

namespace CoinShell::App {

StartResult<ShellFolders> ResolveFolders(const Arguments& a, const fs::path& home) {
    const XdgFolder xdgData =
        XdgBaseFolder("XDG_DATA_HOME", std::getenv("XDG_DATA_HOME"), home, ".local/share");
    const XdgFolder xdgCache = XdgBaseFolder("XDG_CACHE_HOME", std::getenv("XDG_CACHE_HOME"), home, ".cache");
    const XdgFolder xdgState =
        XdgBaseFolder("XDG_STATE_HOME", std::getenv("XDG_STATE_HOME"), home, ".local/state");
    ShellFolders folders;
    folders.data = a.dataDir ? fs::path(*a.dataDir) : xdgData.path / "coin-shell";
    // With --data-dir /tmp/a the cache is /tmp/a/cache, so one option moves both folders;
    // otherwise each gets a "coin-shell" folder in its own XDG base.
    folders.cache = a.dataDir ? folders.data / "cache" : xdgCache.path / "coin-shell";
    folders.logFile = a.logFile;
    if (a.stateLog && !a.logFile) {
        std::error_code madeState;
        fs::create_directories(xdgState.path / "coin-shell", madeState);
        folders.logFile = (xdgState.path / "coin-shell" / "log").string();
    }
    for (const auto& [name, folder] : {std::pair{"data", folders.data}, std::pair{"cache", folders.cache}}) {
        std::error_code made;
        fs::create_directories(folder, made);
        // A folder that already exists is no error for create_directories, so a repeated start
        // passes.
        if (made) {
            return StartFailure{"cannot create the " + std::string(name) + " folder " + folder.string() +
                                    ": " + made.message() +
                                    "; make it a writable folder or choose another with --data-dir",
                                1};
        }
    }
    for (const XdgFolder* folder : {&xdgData, &xdgCache, &xdgState}) {
        // The state folder counts only with --state-log, the other two only without --data-dir; a
        // bad variable for an unused folder stays unmentioned.
        const bool used = folder == &xdgState ? a.stateLog : !a.dataDir;
        if (folder->warning && used) {
            folders.warnings.push_back(*folder->warning);
        }
    }
    return folders;
}

}  // namespace CoinShell::App
