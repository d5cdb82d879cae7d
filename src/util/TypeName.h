#pragma once

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <string>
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
        std::string text = status == 0 && demangled ? demangled.get() : typeid(T).name();
        for (size_t pos; (pos = text.find("::")) != std::string::npos;) {
            text.replace(pos, 2, ".");
        }
        return text;
    }();
    return name;
}

}  // namespace Sorvani::MiniGame::Coin
