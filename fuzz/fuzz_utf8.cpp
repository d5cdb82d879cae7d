// UTF-8 sanitizing: the output is always valid, and valid input comes back unchanged.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "engine/Utf8.h"

using namespace CoinShell;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    auto out = Engine::Utf8::Sanitize(input);
    if (!Engine::Utf8::IsValid(out)) {
        std::abort();
    }
    if (Engine::Utf8::IsValid(input) && out != input) {
        std::abort();
    }
    return 0;
}
