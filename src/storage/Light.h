#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace Sorvani::MiniGame::Coin::Game::Crypto {

// A quick AES-128-CBC cipher (zero padding) for small byte arrays. Its key, which also serves as
// the IV, is assembled from an optional positive salt, the password and the key extension.
class Light {
public:
    static constexpr int BlockSize = 16;
    static constexpr int KeySize = 16;

    // Sets the key extension: a secret of exactly 16 printable ASCII characters that the program
    // supplies (the desktop shell takes the configuration's lightKeyExtension or makes one per
    // installation), never written in the code. It must be set before the first use;
    // setting it again with a different text raises std::logic_error, so it is read-only once set.
    static void SetCryptoPasswordExtension(std::string_view text);
    // The extension's 16 bytes; std::logic_error when it was never set.
    static std::span<const std::uint8_t> CryptoPasswordExtension();

    static std::vector<std::uint8_t> Encrypt(std::span<const std::uint8_t> source,
                                             std::span<const std::uint8_t> password, int salt);
    static std::vector<std::uint8_t> Decrypt(std::span<const std::uint8_t> cryptedBytes,
                                             std::span<const std::uint8_t> password, int salt);

private:
    static std::array<std::uint8_t, KeySize> BuildKey(std::span<const std::uint8_t> password, int salt);
};

}  // namespace Sorvani::MiniGame::Coin::Game::Crypto
