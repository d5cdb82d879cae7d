#include "engine/SecretBytes.h"

#include <cstring>

namespace CoinShell::Engine {

bool EqualInConstantTime(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    unsigned char difference = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        difference |= static_cast<unsigned char>(a[i] ^ b[i]);
        // Keeps the compiler from turning the loop into one that stops at the first difference.
        __asm__ __volatile__("" : "+r"(difference));
    }
    return difference == 0;
}

void WipeSecret(void* data, std::size_t size) {
    if (size == 0) {
        return;
    }
    std::memset(data, 0, size);
    // The memory counts as read here, so the zeroing above stays.
    __asm__ __volatile__("" : : "r"(data) : "memory");
}

}  // namespace CoinShell::Engine
