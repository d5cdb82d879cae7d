/*
 * Gathers the byte-level helpers behind one class: a hex digit, a keyed hash and two cipher pairs.
 * The hash and the Light pair pass spans straight on, while the Strong pair wraps its input and
 * output in streams because that cipher works on streams. No state is kept between calls, so
 * deciphering needs the same password and salt that were used to encipher.
 */
#include "storage/ByteExtension.h"

#include <string>

#include "engine/Format.h"
#include "engine/Log.h"
#include "storage/ByteViewStream.h"
#include "storage/HmacSha256.h"
#include "storage/Light.h"
#include "storage/MemoryStream.h"
#include "storage/Strong.h"

using namespace CoinShell;

namespace Sorvani::MiniGame::Coin {

namespace {
constexpr size_t RECOMMENDED_KEY = 32;
}  // namespace

// Takes one hex digit's value, not a whole byte: 11 gives 'b', or 'B' when isLowerFormat is false.
char ByteExtension::ToChar(std::uint8_t b, bool isLowerFormat) {
    if (b < 10) {
        return static_cast<char>('0' + b);
    }
    if (b < 16) {
        return static_cast<char>((isLowerFormat ? 'a' : 'A') + (b - 10));
    }
    Engine::Log::Error("Error! ToChar() byte = " + std::to_string(b));
    return '?';
}

std::vector<std::uint8_t> ByteExtension::ToHash(std::span<const std::uint8_t> source,
                                                std::span<const std::uint8_t> key) {
    // A short key is reported but still used; the digest is computed either way.
    if (key.size() < RECOMMENDED_KEY) {
        Engine::Log::Warning(
            Engine::Format("Hash key length is not enough. length = {0} byte.", std::to_string(key.size())) +
            "\n" + "Recommended key length be 32 byte or more.");
    }
    auto digest = Game::Crypto::HmacSha256::Compute(key, source);
    return std::vector<std::uint8_t>(digest.begin(), digest.end());
}

std::vector<std::uint8_t> ByteExtension::EncryptLight(std::span<const std::uint8_t> source,
                                                      std::span<const std::uint8_t> password, int salt) {
    return Game::Crypto::Light::Encrypt(source, password, salt);
}

// The zero padding stays in the result: 5 bytes enciphered with EncryptLight come back as 16, so
// the caller must know the real length.
std::vector<std::uint8_t> ByteExtension::DecryptLight(std::span<const std::uint8_t> source,
                                                      std::span<const std::uint8_t> password, int salt) {
    return Game::Crypto::Light::Decrypt(source, password, salt);
}

std::vector<std::uint8_t> ByteExtension::EncryptStrong(std::span<const std::uint8_t> source,
                                                       std::string_view password,
                                                       std::span<const std::uint8_t> salt) {
    // The source is read in place rather than copied into a stream of its own.
    ByteViewStream src(source);
    MemoryStream dst;
    // Rounds up to whole 16-byte blocks: 20 bytes reserve 32, while 32 stays 32 and 0 stays 0.
    dst.Reserve((source.size() + 15) / 16 * 16);
    Game::Crypto::Strong::Encrypt(src, dst, password, salt);
    return dst.Release();
}

std::vector<std::uint8_t> ByteExtension::DecryptStrong(std::span<const std::uint8_t> source,
                                                       std::string_view password,
                                                       std::span<const std::uint8_t> salt) {
    // The view borrows source, which stays valid because the stream ends with this call.
    ByteViewStream src(source);
    MemoryStream dst;
    dst.Reserve(source.size());
    Game::Crypto::Strong::Decrypt(src, dst, password, salt);
    return dst.Release();
}

}  // namespace Sorvani::MiniGame::Coin
