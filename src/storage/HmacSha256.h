#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace Sorvani::MiniGame::Coin::Game::Crypto {

// HMAC-SHA256 (RFC 2104) over OpenSSL's EVP_MAC. Each thread keeps one context and re-keys it per
// call, which costs far less than setting up a new one for short inputs.
class HmacSha256 {
public:
    static constexpr size_t SIZE = 32;
    static std::array<std::uint8_t, SIZE> Compute(std::span<const std::uint8_t> key,
                                                  std::span<const std::uint8_t> data);
};

}  // namespace Sorvani::MiniGame::Coin::Game::Crypto
