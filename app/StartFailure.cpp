/*
 * Prints a failure to standard error and hands its status back, so a caller can report and return
 * in one statement.
 */
#include "StartFailure.h"

#include <iostream>

namespace CoinShell::App {

StartFailure::StartFailure(std::string_view text, int code) : message(text), status(code) {}

int Fail(const std::string& message, int status) {
    std::cerr << "coin-shell: " << message << '\n';
    return status;
}

}  // namespace CoinShell::App
