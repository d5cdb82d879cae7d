#pragma once

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <typeinfo>

namespace Sorvani::MiniGame::Coin {

// The namespace-qualified name of a type written with points, as in Sorvani.MiniGame.Coin.IapManager.
// Taken from the demangled type name: the compiler's function signature text drops the namespaces that
// enclose the function itself, which would shorten exactly the system's own types.
template <typename T>
const std::string& QualifiedTypeName() {
    static const std::string name = [] {
        int status = 0;
        std::unique_ptr<char, decltype(&std::free)> demangled(
            abi::__cxa_demangle(typeid(T).name(), nullptr, nullptr, &status), &std::free);
        std::string_view source = status == 0 && demangled ? demangled.get() : typeid(T).name();
        std::string text;
        text.reserve(source.size());
        for (size_t i = 0; i < source.size(); ++i) {
            if (source[i] == ':' && i + 1 < source.size() && source[i + 1] == ':') {
                text += '.';
                ++i;
            } else {
                text += source[i];
            }
        }
        return text;
    }();
    return name;
}

}  // namespace Sorvani::MiniGame::Coin
