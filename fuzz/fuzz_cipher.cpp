// Deciphering arbitrary bytes with either cipher: a ciphertext whose length is a whole number of
// blocks deciphers to as many bytes, which encipher back to the same ciphertext (zero padding adds
// nothing to whole blocks); any other length is refused with CryptoError. Nothing else may escape.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string_view>
#include <vector>

#include "storage/ByteViewStream.h"
#include "storage/CryptoError.h"
#include "storage/Light.h"
#include "storage/MemoryStream.h"
#include "storage/Strong.h"

using Sorvani::MiniGame::Coin::ByteViewStream;
using Sorvani::MiniGame::Coin::MemoryStream;
using Sorvani::MiniGame::Coin::Game::Crypto::CryptoError;
using Sorvani::MiniGame::Coin::Game::Crypto::Light;
using Sorvani::MiniGame::Coin::Game::Crypto::Strong;

namespace {

constexpr size_t SALT = 20;

void Check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

void FuzzLight(std::span<const std::uint8_t> password, int salt, std::span<const std::uint8_t> ciphertext) {
    try {
        auto plain = Light::Decrypt(ciphertext, password, salt);
        Check(ciphertext.size() % Light::BlockSize == 0 && plain.size() == ciphertext.size());
        auto again = Light::Encrypt(plain, password, salt);
        Check(std::equal(again.begin(), again.end(), ciphertext.begin(), ciphertext.end()));
    } catch (const CryptoError&) {
        Check(ciphertext.size() % Light::BlockSize != 0);
    }
}

void FuzzStrong(std::string_view password, std::span<const std::uint8_t> salt,
                std::span<const std::uint8_t> ciphertext) {
    ByteViewStream source(ciphertext);
    MemoryStream plain;
    try {
        Strong::Decrypt(source, plain, password, salt);
    } catch (const CryptoError&) {
        Check(ciphertext.size() % Strong::BlockSize != 0 && source.IsClosed());
        return;
    }
    Check(ciphertext.size() % Strong::BlockSize == 0 && plain.ToArray().size() == ciphertext.size());
    ByteViewStream again(plain.ToArray());
    MemoryStream cipher;
    Strong::Encrypt(again, cipher, password, salt);
    Check(std::equal(cipher.ToArray().begin(), cipher.ToArray().end(), ciphertext.begin(), ciphertext.end()));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Light::SetCryptoPasswordExtension("fuzz-extension!!");
    return 0;
}

// Layout: a selector byte (low bit: which cipher; the rest: the password's length), the password,
// a 20-byte salt (Strong) or a 4-byte salt (Light), then the ciphertext.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    std::span<const std::uint8_t> in(data, size);
    if (in.empty()) {
        return 0;
    }
    bool strong = (in[0] & 1) != 0;
    size_t passwordLength = std::min<size_t>(in[0] >> 1, in.size() - 1);
    auto password = in.subspan(1, passwordLength);
    auto rest = in.subspan(1 + passwordLength);
    if (strong) {
        if (rest.size() < SALT) {
            return 0;
        }
        FuzzStrong(std::string_view(reinterpret_cast<const char*>(password.data()), password.size()),
                   rest.first(SALT), rest.subspan(SALT));
    } else {
        if (rest.size() < 4) {
            return 0;
        }
        int salt = static_cast<int>(
            static_cast<std::uint32_t>(rest[0]) | static_cast<std::uint32_t>(rest[1]) << 8 |
            static_cast<std::uint32_t>(rest[2]) << 16 | static_cast<std::uint32_t>(rest[3]) << 24);
        FuzzLight(password, salt, rest.subspan(4));
    }
    return 0;
}
