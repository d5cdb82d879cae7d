#pragma once

#include <string>
#include <string_view>

namespace Engine {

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

}  // namespace Engine
