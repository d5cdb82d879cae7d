#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace Sorvani::MiniGame::Coin::Game::Crypto {

// PBKDF2 key derivation (RFC 2898) over OpenSSL.
class Pbkdf2 {
public:
    // length bytes derived with HMAC-SHA1; CryptoError when OpenSSL refuses.
    static std::vector<std::uint8_t> HmacSha1(std::span<const std::uint8_t> password,
                                              std::span<const std::uint8_t> salt, int iterations,
                                              size_t length);
};

}  // namespace Sorvani::MiniGame::Coin::Game::Crypto
