#pragma once

#include <cstdint>
#include <span>
#include <vector>

typedef struct evp_cipher_ctx_st EVP_CIPHER_CTX;

namespace Sorvani::MiniGame::Coin::Game::Crypto {

// AES in CBC mode with zero padding, over OpenSSL's EVP interface: a 16-byte key gives AES-128,
// a 32-byte key AES-256. Enciphering fills a last partial block with zero bytes; deciphering
// removes nothing, so the zeros come back.
class AesCbc {
public:
    static constexpr size_t BLOCK = 16;
    enum class Direction { Encrypt, Decrypt };

    AesCbc(std::span<const std::uint8_t> key, std::span<const std::uint8_t> iv, Direction direction);
    ~AesCbc();
    AesCbc(const AesCbc&) = delete;
    AesCbc& operator=(const AesCbc&) = delete;

    // Transforms data and writes the whole blocks finished so far to out, which must have room for
    // data.size() + BLOCK bytes. Returns the number written.
    size_t Update(std::span<const std::uint8_t> data, std::uint8_t* out);
    // Enciphering: pads the open block with zeros and writes its ciphertext (0 or BLOCK bytes).
    // Deciphering: raises CryptoError when the ciphertext was not a whole number of blocks.
    size_t Finish(std::uint8_t* out);

    // The whole of data transformed in one call.
    static std::vector<std::uint8_t> Transform(std::span<const std::uint8_t> key,
                                               std::span<const std::uint8_t> iv, Direction direction,
                                               std::span<const std::uint8_t> data);

private:
    EVP_CIPHER_CTX* ctx_;
    Direction direction_;
    std::uint64_t total_ = 0;
};

}  // namespace Sorvani::MiniGame::Coin::Game::Crypto
