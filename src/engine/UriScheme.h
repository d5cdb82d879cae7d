#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace CoinShell::Engine {

// A scheme as addresses begin with it: a letter, then letters, digits, "+", "-" or ".".
bool IsSchemeName(std::string_view text);

// The scheme of an address in small letters (what comes before its first ":"), or none when it does
// not begin with one.
std::optional<std::string> SchemeOf(std::string_view address);

}  // namespace CoinShell::Engine
