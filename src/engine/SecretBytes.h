#pragma once

#include <cstddef>
#include <string_view>

namespace CoinShell::Engine {

// True when both texts hold the same bytes. The time taken depends only on their lengths, never on
// where the first difference lies, so a guess at a secret learns nothing from how long it took.
bool EqualInConstantTime(std::string_view a, std::string_view b);

// Overwrites a secret's bytes with zeros in a way the compiler may not leave out because the memory
// is not read again.
void WipeSecret(void* data, std::size_t size);

}  // namespace CoinShell::Engine
