#pragma once

#include <string>
#include <string_view>

namespace Sorvani::MiniGame::Coin {

// The namespace-qualified name of a type written with points, as in Sorvani.MiniGame.Coin.IapManager.
template <typename T>
std::string QualifiedTypeName() {
    std::string_view f = __PRETTY_FUNCTION__;
    auto start = f.find("T = ") + 4;
    auto end = f.find_first_of(";]", start);
    std::string name(f.substr(start, end - start));
    for (size_t pos; (pos = name.find("::")) != std::string::npos;) {
        name.replace(pos, 2, ".");
    }
    return name;
}

}  // namespace Sorvani::MiniGame::Coin
