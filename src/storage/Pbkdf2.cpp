/*
 * Derives key bytes from a password and salt in one OpenSSL call, giving the full requested length
 * or an exception.
 */
#include "storage/Pbkdf2.h"

#include "storage/CryptoError.h"
#include "storage/Libcrypto.h"

namespace Sorvani::MiniGame::Coin::Game::Crypto {

std::vector<std::uint8_t> Pbkdf2::HmacSha1(std::span<const std::uint8_t> password,
                                           std::span<const std::uint8_t> salt, int iterations,
                                           size_t length) {
    // Sized first because OpenSSL fills it in place; Strong asks for 48 bytes, 32 of key then 16
    // of IV.
    std::vector<std::uint8_t> out(length);
    // OpenSSL reads an empty password or salt from a null pointer badly; give it a real address.
    static constexpr unsigned char NOTHING = 0;
    const auto* pass = password.empty() ? &NOTHING : password.data();
    const auto* saltBytes = salt.empty() ? &NOTHING : salt.data();
    // The lengths still come from the spans, so an empty input passes 0 and NOTHING is not read.
    if (OpenSsl().PKCS5_PBKDF2_HMAC(reinterpret_cast<const char*>(pass), static_cast<int>(password.size()),
                                    saltBytes, static_cast<int>(salt.size()), iterations,
                                    OpenSsl().EVP_sha1(), static_cast<int>(length), out.data()) != 1) {
        throw CryptoError("PBKDF2-HMAC-SHA1 failed");
    }
    return out;
}

}  // namespace Sorvani::MiniGame::Coin::Game::Crypto
