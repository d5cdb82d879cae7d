#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "storage/Stream.h"

namespace Sorvani::MiniGame::Coin::Game::Crypto {

// A streaming AES-256-CBC cipher (zero padding) whose key and IV come from PBKDF2-HMAC-SHA1 over
// the password's UTF-8 bytes and a salt. Data moves in 4096-byte chunks, so memory use does not
// grow with the data.
class Strong {
public:
    static constexpr int BlockSize = 16;
    static constexpr int KeySize = 32;
    static constexpr int IterationCount = 1000;
    static constexpr size_t CHUNK = 4096;

    // Reads src to its end and writes the ciphertext to dst. dst is closed on return, also after a
    // failure; src stays open. A salt under 20 bytes is warned about; one under 8 bytes is refused
    // with std::invalid_argument.
    static void Encrypt(Stream& src, Stream& dst, std::string_view password,
                        std::span<const std::uint8_t> salt);
    // Reads the ciphertext from src to its end and writes the plaintext to dst. src is closed on
    // return, also after a failure; dst stays open.
    static void Decrypt(Stream& src, Stream& dst, std::string_view password,
                        std::span<const std::uint8_t> salt);
};

}  // namespace Sorvani::MiniGame::Coin::Game::Crypto
