#include "storage/Strong.h"

#include <array>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/Format.h"
#include "engine/Log.h"
#include "engine/SecretBytes.h"
#include "storage/AesCbc.h"
#include "storage/Pbkdf2.h"
#include "storage/StringExtension.h"

using namespace CoinShell;

namespace Sorvani::MiniGame::Coin::Game::Crypto {

namespace {

constexpr size_t RECOMMENDED_SALT = 20;
// PBKDF2 (RFC 2898) asks for a salt of at least 64 bits; OpenSSL's default provider does not
// enforce it, so it is checked here.
constexpr size_t MINIMUM_SALT = 8;

// The derived key (bytes 0-31) and IV (bytes 32-47), wiped when they go out of use.
struct KeyMaterial {
    std::vector<std::uint8_t> bytes;
    KeyMaterial(const KeyMaterial&) = delete;
    KeyMaterial& operator=(const KeyMaterial&) = delete;
    KeyMaterial(std::string_view password, std::span<const std::uint8_t> salt) {
        if (salt.size() < MINIMUM_SALT) {
            throw std::invalid_argument("The salt must be at least 8 bytes, not " +
                                        std::to_string(salt.size()) + ".");
        }
        auto pass = StringExtension::ToBytesFromString(password);
        bytes = Pbkdf2::HmacSha1(pass, salt, Strong::IterationCount, Strong::KeySize + Strong::BlockSize);
        Engine::WipeSecret(pass.data(), pass.size());
    }
    ~KeyMaterial() { Engine::WipeSecret(bytes.data(), bytes.size()); }
    std::span<const std::uint8_t> Key() const { return std::span(bytes).first(Strong::KeySize); }
    std::span<const std::uint8_t> Iv() const { return std::span(bytes).subspan(Strong::KeySize); }
};

void CloseQuietly(Stream& stream) noexcept {
    try {
        stream.Close();
    } catch (...) {
        // The failure that brought us here is the one the caller needs to see.
    }
}

// The next chunk of src: in place when src is in memory (saving a copy of all the data), else
// read into the buffer.
std::span<const std::uint8_t> NextChunk(Stream& src, std::span<std::uint8_t> buffer) {
    if (auto view = src.ReadInPlace(buffer.size())) {
        return *view;
    }
    return buffer.first(src.Read(buffer));
}

// Moves src through the cipher into dst, one chunk at a time.
void Pump(AesCbc& cbc, Stream& src, Stream& dst) {
    // Filled by each read before any use; zeroing them per call would only cost.
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-member-init)
    std::array<std::uint8_t, Strong::CHUNK> in;
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-member-init)
    std::array<std::uint8_t, Strong::CHUNK + AesCbc::BLOCK> out;
    for (auto chunk = NextChunk(src, in); !chunk.empty(); chunk = NextChunk(src, in)) {
        size_t produced = cbc.Update(chunk, out.data());
        if (produced > 0) {
            dst.Write(std::span(out).first(produced));
        }
    }
    size_t last = cbc.Finish(out.data());
    if (last > 0) {
        dst.Write(std::span(out).first(last));
    }
}

}  // namespace

void Strong::Encrypt(Stream& src, Stream& dst, std::string_view password,
                     std::span<const std::uint8_t> salt) {
    try {
        if (salt.size() < RECOMMENDED_SALT) {
            Engine::Log::Warning(
                Engine::Format("Salt length is not enough. length = {0} byte.", std::to_string(salt.size())) +
                "\n" + "Recommended salt length be 20 byte or more.");
        }
        KeyMaterial material(password, salt);
        AesCbc cbc(material.Key(), material.Iv(), AesCbc::Direction::Encrypt);
        Pump(cbc, src, dst);
    } catch (...) {
        CloseQuietly(dst);
        throw;
    }
    dst.Close();
}

void Strong::Decrypt(Stream& src, Stream& dst, std::string_view password,
                     std::span<const std::uint8_t> salt) {
    try {
        KeyMaterial material(password, salt);
        AesCbc cbc(material.Key(), material.Iv(), AesCbc::Direction::Decrypt);
        Pump(cbc, src, dst);
    } catch (...) {
        CloseQuietly(src);
        throw;
    }
    src.Close();
}

}  // namespace Sorvani::MiniGame::Coin::Game::Crypto
