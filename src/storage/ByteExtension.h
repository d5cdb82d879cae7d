#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace Sorvani::MiniGame::Coin {

// Operations on bytes and byte arrays: a hexadecimal digit, the keyed hash and the two ciphers.
class ByteExtension {
public:
    // The hexadecimal digit of b (0 to 15); for larger values an error line and '?'.
    static char ToChar(std::uint8_t b, bool isLowerFormat = true);

    // The 32-byte HMAC-SHA256 of source under key; a key under 32 bytes is warned about.
    static std::vector<std::uint8_t> ToHash(std::span<const std::uint8_t> source,
                                            std::span<const std::uint8_t> key);

    static std::vector<std::uint8_t> EncryptLight(std::span<const std::uint8_t> source,
                                                  std::span<const std::uint8_t> password, int salt);
    static std::vector<std::uint8_t> DecryptLight(std::span<const std::uint8_t> source,
                                                  std::span<const std::uint8_t> password, int salt);
    static std::vector<std::uint8_t> EncryptStrong(std::span<const std::uint8_t> source,
                                                   std::string_view password,
                                                   std::span<const std::uint8_t> salt);
    static std::vector<std::uint8_t> DecryptStrong(std::span<const std::uint8_t> source,
                                                   std::string_view password,
                                                   std::span<const std::uint8_t> salt);
};

}  // namespace Sorvani::MiniGame::Coin
