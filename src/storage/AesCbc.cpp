/*
 * Runs AES-CBC over OpenSSL's EVP calls, adding the zero padding itself because EVP's own padding
 * is switched off. The constructor picks the cipher by key length and sets up the context, Update
 * feeds data and counts it in total_, and Finish uses that count to fill or reject an open block.
 * Finish comes last, after any number of Update calls. Transform runs the whole sequence on one
 * buffer.
 */
#include "storage/AesCbc.h"

#include <algorithm>
#include <memory>
#include <string>

#include "storage/CryptoError.h"
#include "storage/Libcrypto.h"

namespace Sorvani::MiniGame::Coin::Game::Crypto {

namespace {

// Goes through OpenSsl(), whose static table is complete before a cipher can be fetched and
// therefore outlives the cipher statics at exit.
struct CipherFree {
    void operator()(EVP_CIPHER* c) const { OpenSsl().EVP_CIPHER_free(c); }
};

// Fetching an algorithm is a provider lookup; done once per key size and shared by every call.
EVP_CIPHER* Fetch(const char* name) {
    EVP_CIPHER* cipher = OpenSsl().EVP_CIPHER_fetch(nullptr, name, nullptr);
    if (!cipher) {
        throw CryptoError(std::string("OpenSSL has no ") + name);
    }
    return cipher;
}

// Both ciphers are fetched on the first call, whatever the key size. A fetch that throws leaves
// its static uninitialised, so the next call tries again.
const EVP_CIPHER* Cipher(size_t keyBytes) {
    static const std::unique_ptr<EVP_CIPHER, CipherFree> AES_128(Fetch("AES-128-CBC"));
    static const std::unique_ptr<EVP_CIPHER, CipherFree> AES_256(Fetch("AES-256-CBC"));
    if (keyBytes == 16) {
        return AES_128.get();
    }
    if (keyBytes == 32) {
        return AES_256.get();
    }
    throw CryptoError("AES key must be 16 or 32 bytes, not " + std::to_string(keyBytes));
}

// EVP lengths are int; larger inputs go through in pieces of whole blocks.
constexpr size_t MAX_PIECE = size_t{1} << 30;

}  // namespace

AesCbc::AesCbc(std::span<const std::uint8_t> key, std::span<const std::uint8_t> iv, Direction direction)
    : ctx_(nullptr), direction_(direction) {
    const EVP_CIPHER* cipher = Cipher(key.size());
    if (iv.size() != BLOCK) {
        throw CryptoError("AES-CBC IV must be 16 bytes, not " + std::to_string(iv.size()));
    }
    ctx_ = OpenSsl().EVP_CIPHER_CTX_new();
    if (!ctx_) {
        throw CryptoError("EVP_CIPHER_CTX_new failed");
    }
    if (OpenSsl().EVP_CipherInit_ex2(ctx_, cipher, key.data(), iv.data(),
                                     direction == Direction::Encrypt ? 1 : 0, nullptr) != 1 ||
        OpenSsl().EVP_CIPHER_CTX_set_padding(ctx_, 0) != 1) {
        // The destructor does not run when the constructor throws, so the context is freed here.
        OpenSsl().EVP_CIPHER_CTX_free(ctx_);
        throw CryptoError("AES-CBC set-up failed");
    }
}

AesCbc::~AesCbc() {
    OpenSsl().EVP_CIPHER_CTX_free(ctx_);
}

size_t AesCbc::Update(std::span<const std::uint8_t> data, std::uint8_t* out) {
    size_t written = 0;
    while (!data.empty()) {
        // At most 2^30 bytes, which fits the int length EVP takes.
        size_t piece = std::min(data.size(), MAX_PIECE);
        int n = 0;
        if (OpenSsl().EVP_CipherUpdate(ctx_, out + written, &n, data.data(), static_cast<int>(piece)) != 1) {
            throw CryptoError("AES-CBC update failed");
        }
        written += static_cast<size_t>(n);
        total_ += piece;
        data = data.subspan(piece);
    }
    return written;
}

size_t AesCbc::Finish(std::uint8_t* out) {
    // Bytes EVP still holds back from an unfinished block. After 20 bytes Update has written 16
    // and open is 4, so Finish feeds 12 zeros and writes a second block of 16.
    size_t open = static_cast<size_t>(total_ % BLOCK);
    size_t written = 0;
    if (open != 0) {
        if (direction_ == Direction::Decrypt) {
            throw CryptoError("The ciphertext length " + std::to_string(total_) +
                              " is not a multiple of 16 bytes.");
        }
        static constexpr std::uint8_t ZEROS[BLOCK] = {};
        written = Update(std::span(ZEROS, BLOCK - open), out);
    }
    int n = 0;
    if (OpenSsl().EVP_CipherFinal_ex(ctx_, out + written, &n) != 1) {
        throw CryptoError("AES-CBC final block failed");
    }
    return written + static_cast<size_t>(n);
}

std::vector<std::uint8_t> AesCbc::Transform(std::span<const std::uint8_t> key,
                                            std::span<const std::uint8_t> iv, Direction direction,
                                            std::span<const std::uint8_t> data) {
    AesCbc cbc(key, iv, direction);
    // Room for the padded length plus the block EVP may ask for; trimmed to what was written.
    std::vector<std::uint8_t> out(data.size() + BLOCK);
    size_t n = cbc.Update(data, out.data());
    // Finish continues where Update stopped: 20 bytes enciphered give 16 + 16 = 32 of the 36
    // reserved, and empty input gives an empty result.
    n += cbc.Finish(out.data() + n);
    out.resize(n);
    return out;
}

}  // namespace Sorvani::MiniGame::Coin::Game::Crypto
