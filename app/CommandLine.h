#pragma once

#include <CLI/CLI.hpp>

#include "Arguments.h"

namespace CoinShell::App {

// Declares every option of the program, each read into arguments; --help and the manual page show
// them as declared.
void DeclareOptions(CLI::App& cli, Arguments& arguments);

}  // namespace CoinShell::App
