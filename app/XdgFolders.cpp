/*
 * Picks a base folder by starting from the fallback under home and replacing it only with an
 * absolute path.
 */
#include "XdgFolders.h"

namespace CoinShell::App {

XdgFolder XdgBaseFolder(const std::string& variable, const char* value, const std::filesystem::path& home,
                        const std::filesystem::path& fallback) {
    XdgFolder folder{home / fallback, std::nullopt};
    if (!value || *value == '\0') {
        return folder;
    }
    const std::filesystem::path given(value);
    if (given.is_absolute()) {
        folder.path = given;
        return folder;
    }
    // For a value such as "data" the path is still the fallback, so the warning names the folder
    // really used.
    folder.warning =
        variable + "=" + value + " is not an absolute path and is ignored; using " + folder.path.string();
    return folder;
}

}  // namespace CoinShell::App
