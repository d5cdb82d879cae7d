/*
 * Checks the building blocks beneath the ciphers against published test vectors: AES-CBC, PBKDF2
 * with HMAC-SHA1, and ToHash, whose expected values are those of HMAC-SHA256. Most results are
 * turned into hex text for comparison, so a failure shows readable values. Beyond the known
 * answers, the tests pin AesCbc's zero padding and the sizes it refuses, show that input fed in
 * pieces gives the same output, and read ToHash's short-key warning from the simulated engine's
 * log.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Bytes.h"
#include "backends/sim/SimEngine.h"
#include "storage/AesCbc.h"
#include "storage/ByteExtension.h"
#include "storage/CryptoError.h"
#include "storage/Pbkdf2.h"
#include "storage/StringExtension.h"

using namespace CoinShell;

namespace {

using namespace Sorvani::MiniGame::Coin;
using Game::Crypto::AesCbc;

// The IV and the 64-byte plaintext, four whole blocks, are shared by both key sizes.
const char* const NIST_IV = "000102030405060708090a0b0c0d0e0f";
const char* const NIST_PLAIN =
    "6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51"
    "30c81c46a35ce411e5fbc1191a0a52eff69f2445df4f9b17ad2b417be66c3710";

// The key length selects the cipher, since Transform is given no other hint: 16 bytes mean AES-128
// and 32 mean AES-256. The hex is lowercase because it is compared directly with ToHex output.
struct NistCase {
    const char* key;
    const char* cipher;
};
// NIST SP 800-38A, F.2.1 (CBC-AES128) and F.2.5 (CBC-AES256).
const NistCase NIST[] = {
    {"2b7e151628aed2a6abf7158809cf4f3c",
     "7649abac8119b246cee98e9b12e9197d5086cb9b507219ee95db113a917678b2"
     "73bed6b8e3c1743b7116e69e222295163ff1caa1681fac09120eca307586e1a7"},
    {"603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4",
     "f58c4c04d6e5f1ba779eabfb5f7bfbd69cfc4e967edb808d679f777bc6702c7d"
     "39f23369a9d9bacfa530e26304231461b2eb05e2c39be9fcda6c19078c6a9d1b"},
};

TEST(AesCbcTest, MatchesTheNistVectorsBothWays) {
    for (const auto& c : NIST) {
        auto key = FromHex(c.key), iv = FromHex(NIST_IV);
        // The plaintext is already block-aligned, so padding plays no part and the output is
        // exactly as long as the vector.
        EXPECT_EQ(ToHex(AesCbc::Transform(key, iv, AesCbc::Direction::Encrypt, FromHex(NIST_PLAIN))),
                  c.cipher);
        EXPECT_EQ(ToHex(AesCbc::Transform(key, iv, AesCbc::Direction::Decrypt, FromHex(c.cipher))),
                  NIST_PLAIN);
    }
}

TEST(AesCbcTest, PiecewiseUpdatesGiveTheOneShotResult) {
    auto key = FromHex(NIST[0].key), iv = FromHex(NIST_IV), plain = FromHex(NIST_PLAIN);
    // The split falls in different places relative to a block: 1 and 7 leave a partial block
    // waiting, 16 ends exactly on a boundary, and 33 leaves one byte after two full blocks.
    for (size_t first : {1u, 7u, 16u, 33u}) {
        AesCbc cbc(key, iv, AesCbc::Direction::Encrypt);
        // Update and Finish get a bare pointer and cannot check its room, so the buffer is made
        // two blocks larger than the input and cut to the real size afterwards.
        std::vector<std::uint8_t> out(plain.size() + 2 * AesCbc::BLOCK);
        // Each call returns the number of bytes it wrote, which may differ from the bytes fed in,
        // so the next call has to start at the running total.
        size_t n = cbc.Update(std::span(plain).first(first), out.data());
        n += cbc.Update(std::span(plain).subspan(first), out.data() + n);
        n += cbc.Finish(out.data() + n);
        out.resize(n);
        EXPECT_EQ(ToHex(out), NIST[0].cipher) << first;
    }
}

TEST(AesCbcTest, ZeroPaddingAndRefusedShapes) {
    auto key = FromHex(NIST[0].key), iv = FromHex(NIST_IV);
    // Five bytes are filled up with eleven zeros, so they encrypt exactly like the full block
    // below, and decryption returns all 16 bytes.
    auto padded = AesCbc::Transform(key, iv, AesCbc::Direction::Encrypt, FromHex("6bc1bee22e"));
    auto full = FromHex("6bc1bee22e0000000000000000000000");
    EXPECT_EQ(padded, AesCbc::Transform(key, iv, AesCbc::Direction::Encrypt, full));
    EXPECT_EQ(AesCbc::Transform(key, iv, AesCbc::Direction::Decrypt, padded), full);
    // Encryption pads, but decryption does not: 17 bytes are not whole blocks and are refused.
    EXPECT_THROW(AesCbc::Transform(key, iv, AesCbc::Direction::Decrypt, Repeated(1, 17)),
                 Game::Crypto::CryptoError);
    // AES itself allows 24-byte keys, yet this class refuses them. An IV of 8 bytes, half a block,
    // is refused as well.
    EXPECT_THROW(AesCbc(Repeated(0, 24), iv, AesCbc::Direction::Encrypt), Game::Crypto::CryptoError);
    EXPECT_THROW(AesCbc(key, Repeated(0, 8), AesCbc::Direction::Encrypt), Game::Crypto::CryptoError);
}

TEST(Pbkdf2Test, MatchesTheRfc6070Vectors) {
    struct Case {
        std::string password, salt;
        int iterations;
        size_t length;
        const char* derived;
    };
    // SHA-1 gives 20 bytes at a time, so the 25-byte case needs a second PBKDF2 block, of which 5
    // bytes are used, and the 16-byte case cuts the first one short. The last strings are built
    // with explicit lengths, 9 and 5, because they contain a zero byte that would otherwise end
    // them.
    const Case cases[] = {
        {"password", "salt", 1, 20, "0c0420aeb2698345cf5eac70bf2d83c965ad8ee6"},
        {"password", "salt", 2, 20, "ea600e44311f192490414fa62d3027f05da0c066"},
        {"password", "salt", 4096, 20, "4b26e5f19ecd8cad1b1bff6b7839d8b12183b633"},
        {"passwordPASSWORDpassword", "saltSALTsaltSALTsaltSALTsaltSALTsalt", 4096, 25,
         "3d2eec4fe41c849b80c8d83662c0e44a8b291a964cf2f07038"},
        {std::string("pass\0word", 9), std::string("sa\0lt", 5), 4096, 16,
         "56fa6aa75548099dcc37d7f03425e0c3"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ToHex(Game::Crypto::Pbkdf2::HmacSha1(BytesOf(c.password), BytesOf(c.salt), c.iterations,
                                                       c.length)),
                  c.derived)
            << c.password << " " << c.iterations;
    }
}

// Must match the logged message exactly, including the line break, because the tests compare the
// whole text.
std::string KeyWarning(size_t length) {
    return "Hash key length is not enough. length = " + std::to_string(length) +
           " byte.\nRecommended key length be 32 byte or more.";
}

TEST(ToHashTest, MatchesTheRfc4231VectorsAndWarnsAboutShortKeys) {
    struct Case {
        std::vector<std::uint8_t> key, data;
        const char* mac;
        bool warned;
    };
    // Holds the bytes 1 to 25, a key whose bytes all differ, so a mistake in their order would
    // change the result.
    std::vector<std::uint8_t> key25;
    for (int i = 1; i <= 25; ++i) {
        key25.push_back(static_cast<std::uint8_t>(i));
    }
    // The 131-byte key is longer than SHA-256's 64-byte block, so HMAC hashes it first; it is also
    // the only one here that is long enough to cause no warning. An empty key still gives a result
    // and warns with length 0.
    const Case cases[] = {
        {Repeated(0x0b, 20), BytesOf("Hi There"),
         "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7", true},
        {BytesOf("Jefe"), BytesOf("what do ya want for nothing?"),
         "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843", true},
        {Repeated(0xaa, 20), Repeated(0xdd, 50),
         "773ea91e36800e46854db8ebd09181a72959098b3ef8c122d9635514ced565fe", true},
        {key25, Repeated(0xcd, 50), "82558a389a443c0ea4cc819899f2083a85f0faa3e578f8077a2e3ff46729665b", true},
        {Repeated(0xaa, 131), BytesOf("Test Using Larger Than Block-Size Key - Hash Key First"),
         "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54", false},
        {{}, BytesOf("abc"), "fd7adb152c05ef80dccf50a1fa4c05d5a3ec6da95575fc312ae7c5d091836351", true},
    };
    for (const auto& c : cases) {
        // A new engine for each case, so the log holds only that case's warning.
        Backends::Sim::SimEngine sim;
        EXPECT_EQ(ToHex(ByteExtension::ToHash(c.data, c.key)), c.mac);
        auto expected =
            c.warned ? std::vector<std::string>{KeyWarning(c.key.size())} : std::vector<std::string>{};
        EXPECT_EQ(sim.log.Texts(), expected) << c.mac;
        EXPECT_EQ(sim.log.CountLevel(Platform::LogLevel::Warning), expected.size());
    }
}

TEST(ToHashTest, WarningBoundaryAndTextHash) {
    Backends::Sim::SimEngine sim;
    // 31 bytes is the longest key that warns and 32 the shortest that does not, so exactly one
    // line is expected.
    ByteExtension::ToHash(BytesOf("x"), Repeated(7, 31));
    ByteExtension::ToHash(BytesOf("x"), Repeated(7, 32));
    EXPECT_EQ(sim.log.Texts(), std::vector<std::string>{KeyWarning(31)});
    auto key = Repeated(9, 32);
    EXPECT_EQ(StringExtension::ToHash("コイン", key), ByteExtension::ToHash(BytesOf("コイン"), key));
    // The hash is over the replaced text, as every other UTF-8 conversion is.
    EXPECT_EQ(StringExtension::ToHash("a\xFF", key), ByteExtension::ToHash(FromHex("61efbfbd"), key));
    // Empty data is valid input and still gives a full 32-byte hash.
    EXPECT_EQ(ByteExtension::ToHash({}, key).size(), 32u);
}

}  // namespace
