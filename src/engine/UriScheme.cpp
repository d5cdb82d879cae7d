/*
 * Checks and extracts the scheme in front of an address, comparing ASCII ranges directly so that
 * the locale plays no part.
 */
#include "engine/UriScheme.h"

namespace CoinShell::Engine {

namespace {
bool IsLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
}  // namespace

bool IsSchemeName(std::string_view text) {
    if (text.empty() || !IsLetter(text[0])) {
        return false;
    }
    for (char c : text) {
        if (!IsLetter(c) && !(c >= '0' && c <= '9') && c != '+' && c != '-' && c != '.') {
            return false;
        }
    }
    return true;
}

std::optional<std::string> SchemeOf(std::string_view address) {
    const size_t colon = address.find(':');
    if (colon == std::string_view::npos || !IsSchemeName(address.substr(0, colon))) {
        return std::nullopt;
    }
    std::string scheme(address.substr(0, colon));
    for (char& c : scheme) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return scheme;
}

}  // namespace CoinShell::Engine
