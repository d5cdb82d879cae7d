/*
 * Builds a 16-byte key from salt, password and a process-wide extension, then hands the data to
 * AesCbc with that key as both key and IV. SetCryptoPasswordExtension must succeed before Encrypt
 * or Decrypt, because BuildKey reads the extension. The output is bare ciphertext with no salt
 * stored, so Decrypt must be given the same password and salt.
 */
#include "storage/Light.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <stdexcept>

#include "engine/SecretBytes.h"
#include "storage/AesCbc.h"
#include "storage/StringExtension.h"

using namespace CoinShell;

namespace Sorvani::MiniGame::Coin::Game::Crypto {

namespace {

// Written once under the lock; readers only look after seeing the flag set.
std::array<std::uint8_t, Light::KeySize> extension{};
std::atomic<bool> extensionSet{false};
std::mutex extensionLock;

// Wipes the key when the call ends, also when it fails. A local guard, made in place and never copied.
struct KeyWipe {  // NOLINT(cppcoreguidelines-special-member-functions)
    // A reference, so the caller's own array is wiped; the guard must be declared after the key to
    // run before it goes.
    std::array<std::uint8_t, Light::KeySize>& key;
    ~KeyWipe() { Engine::WipeSecret(key.data(), key.size()); }
};

}  // namespace

void Light::SetCryptoPasswordExtension(std::string_view text) {
    if (text.size() != KeySize ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= 0x20 && c <= 0x7E; })) {
        throw std::invalid_argument("The Light key extension must be 16 printable ASCII characters.");
    }
    auto bytes = StringExtension::ToBytesFromString(text);
    std::lock_guard lock(extensionLock);
    // Checked under the lock, so of two racing callers one stores its text and the other is
    // compared with it. Repeating the same text is accepted.
    if (extensionSet.load(std::memory_order_acquire)) {
        if (!std::equal(bytes.begin(), bytes.end(), extension.begin())) {
            throw std::logic_error("The Light key extension is already set to another value.");
        }
        return;
    }
    std::copy(bytes.begin(), bytes.end(), extension.begin());
    // Set after the copy with release order, so a reader that sees true also sees all 16 bytes.
    extensionSet.store(true, std::memory_order_release);
}

std::span<const std::uint8_t> Light::CryptoPasswordExtension() {
    if (!extensionSet.load(std::memory_order_acquire)) {
        throw std::logic_error(
            "The Light key extension is not set; set it from the configuration before use.");
    }
    return extension;
}

// Fills the key in order: salt, password, extension. Salt 258 gives the bytes 2, 1, 0, 0; a 5-byte
// password takes the next 5, and the first 7 extension bytes fill the rest.
std::array<std::uint8_t, Light::KeySize> Light::BuildKey(std::span<const std::uint8_t> password, int salt) {
    std::array<std::uint8_t, KeySize> key{};
    size_t n = 0;
    // Zero and negative salts add nothing and so give the same key.
    if (salt > 0) {
        auto s = static_cast<std::uint32_t>(salt);
        for (int i = 0; i < 4; ++i) {
            key[n++] = static_cast<std::uint8_t>(s >> (8 * i));
        }
    }
    // The password supplies at most 12 bytes after a salt, or 16 without one.
    size_t fromPassword = std::min(password.size(), KeySize - n);
    std::copy_n(password.begin(), fromPassword, key.begin() + static_cast<std::ptrdiff_t>(n));
    n += fromPassword;
    // Asked for even when no room is left, so an unset extension raises here whatever the password
    // length.
    auto ext = CryptoPasswordExtension();
    std::copy_n(ext.begin(), std::min(ext.size(), KeySize - n), key.begin() + static_cast<std::ptrdiff_t>(n));
    return key;
}

std::vector<std::uint8_t> Light::Encrypt(std::span<const std::uint8_t> source,
                                         std::span<const std::uint8_t> password, int salt) {
    auto key = BuildKey(password, salt);
    KeyWipe wipe{key};
    return AesCbc::Transform(key, key, AesCbc::Direction::Encrypt, source);
}

std::vector<std::uint8_t> Light::Decrypt(std::span<const std::uint8_t> cryptedBytes,
                                         std::span<const std::uint8_t> password, int salt) {
    auto key = BuildKey(password, salt);
    KeyWipe wipe{key};
    return AesCbc::Transform(key, key, AesCbc::Direction::Decrypt, cryptedBytes);
}

}  // namespace Sorvani::MiniGame::Coin::Game::Crypto
