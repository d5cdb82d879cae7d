#pragma once

#include <CLI/CLI.hpp>
#include <string>

namespace CoinShell::App {

// The manual page (roff, section 1) of the program, made from its option table, so that it says what
// --help says: every option that --help shows, with the same value text and description.
std::string ManualPage(const CLI::App& cli, const std::string& version);

}  // namespace CoinShell::App
