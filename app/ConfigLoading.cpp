#include "ConfigLoading.h"

namespace fs = std::filesystem;

namespace CoinShell::App {

StartResult<ShellConfig> LoadConfiguration(const Arguments& a, const fs::path& dataFolder) {
    ShellConfig config;
    try {
        if (a.config) {
            config = LoadConfig(*a.config);
        } else if (const fs::path found = dataFolder / "config.json"; fs::exists(found)) {
            // Only a file given by name may be a pipe; one found in the data folder that is not a
            // regular file (a FIFO would block the start for ever) is refused before it is opened.
            if (!fs::is_regular_file(found)) {
                throw ConfigError("configuration file " + found.string() +
                                  ": cannot read: not a regular file");
            }
            config = LoadConfig(found);
        }
    } catch (const ConfigError& error) {
        return StartFailure{error.what(), 2};
    }
    if (a.url) {
        config.url = *a.url;
    }
    return config;
}

}  // namespace CoinShell::App
