#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace CoinShell::App {

// One of the XDG base folders (data, cache, state) and, when the variable that names it had to be
// ignored, the warning that says so.
struct XdgFolder {
    std::filesystem::path path;
    std::optional<std::string> warning;
};

// The folder named by the variable (value is its text, none when it is not set), or home joined with
// fallback when it is not set or empty. The base directory rules make a relative path invalid: such a
// value is ignored with a warning, so the folders never depend on where the program was started.
XdgFolder XdgBaseFolder(const std::string& variable, const char* value, const std::filesystem::path& home,
                        const std::filesystem::path& fallback);

}  // namespace CoinShell::App
