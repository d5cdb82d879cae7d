#pragma once

#include <string>
#include <string_view>

namespace CoinShell::Engine {

// Replaces every "{0}" in a composite format with the value, as the log lines are written.
inline std::string Format(std::string_view format, std::string_view value) {
    std::string out;
    out.reserve(format.size() + value.size());
    size_t pos = 0;
    while (true) {
        size_t hit = format.find("{0}", pos);
        if (hit == std::string_view::npos) {
            out.append(format.substr(pos));
            return out;
        }
        out.append(format.substr(pos, hit - pos));
        out.append(value);
        pos = hit + 3;
    }
}

// The text with every occurrence of from replaced by to, left to right; a replacement is not searched
// again.
inline std::string ReplaceAll(std::string text, std::string_view from, std::string_view to) {
    if (from.empty()) {
        return text;
    }
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}

}  // namespace CoinShell::Engine
