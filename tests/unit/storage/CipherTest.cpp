/*
 * Checks the Light and Strong ciphers against OpenSSL called directly, so the expected bytes do
 * not come from the code under test. Light is AES-128-CBC with one 16-byte value serving as both
 * key and IV; Strong is AES-256-CBC with key and IV derived from password and salt by PBKDF2.
 * Other tests pin the zero padding, the salt checks and their log lines, which stream each
 * direction closes, and the fixed chunk size. Light's extension is shared by the whole process and
 * cannot change once set, so the tests use one constant and the unset case runs in a process of
 * its own.
 */
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Bytes.h"
#include "backends/sim/SimEngine.h"
#include "storage/ByteExtension.h"
#include "storage/CryptoError.h"
#include "storage/FileStream.h"
#include "storage/Light.h"
#include "storage/MemoryStream.h"
#include "storage/Strong.h"

using namespace CoinShell;

namespace {

using namespace Sorvani::MiniGame::Coin;
using Game::Crypto::Light;
using Game::Crypto::Strong;

// Exactly 16 characters, the length the extension must have. The Light tests share this value
// because a different one is refused once it is set.
const char* const EXTENSION = "Test-Extension#1";

// Plain EVP AES-CBC without padding on input already padded to whole blocks: the reference the
// ciphers are checked against.
std::vector<std::uint8_t> ReferenceCbc(const EVP_CIPHER* cipher, const std::vector<std::uint8_t>& key,
                                       const std::vector<std::uint8_t>& iv, std::vector<std::uint8_t> plain) {
    // Rounds up to whole blocks with zeros: 5 bytes become 16 and 17 become 32, while 0 and 16
    // stay as they are.
    plain.resize((plain.size() + 15) / 16 * 16, 0);
    std::vector<std::uint8_t> out(plain.size() + 16);
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    int n = 0, m = 0;
    EVP_EncryptInit_ex(ctx, cipher, nullptr, key.data(), iv.data());
    // OpenSSL pads by default and would add a whole extra block to input that is already aligned.
    EVP_CIPHER_CTX_set_padding(ctx, 0);
    EVP_EncryptUpdate(ctx, out.data(), &n, plain.data(), static_cast<int>(plain.size()));
    EVP_EncryptFinal_ex(ctx, out.data() + n, &m);
    EVP_CIPHER_CTX_free(ctx);
    out.resize(static_cast<size_t>(n) + static_cast<size_t>(m));
    return out;
}

// Byte i is i * 131 + 7 cut to eight bits: 7, 138, 13 and so on, repeating after 256 bytes.
// Generator below produces the same sequence and must be changed together with this.
std::vector<std::uint8_t> Sample(size_t size) {
    std::vector<std::uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<std::uint8_t>(i * 131 + 7);
    }
    return bytes;
}

// Sets the extension before each test, which works repeatedly because setting the same value again
// is accepted. The password is longer than a key, so the tests also cover its being cut off.
struct LightTest : ::testing::Test {
    void SetUp() override { Light::SetCryptoPasswordExtension(EXTENSION); }
    std::vector<std::uint8_t> password = BytesOf("ABCDEFGHIJKLMNOPQRST");  // 20 bytes
};

TEST_F(LightTest, KeyIsAssembledFromSaltPasswordAndExtension) {
    auto ext = BytesOf(EXTENSION);
    // Appends the first take bytes of b to a copy of a; take must not be larger than b.
    auto concat = [](std::vector<std::uint8_t> a, const std::vector<std::uint8_t>& b, size_t take) {
        a.insert(a.end(), b.begin(), b.begin() + static_cast<std::ptrdiff_t>(take));
        return a;
    };
    struct Case {
        std::vector<std::uint8_t> password;
        int salt;
        std::vector<std::uint8_t> key;
    };
    // A positive salt puts its four bytes first, lowest byte first, then come the password and the
    // extension until 16 bytes are filled. Salt 1 leaves room for 12 password bytes; "ab" with
    // salt 0x01020304 uses 4 + 2 and takes 10 from the extension. A zero or negative salt adds
    // nothing, so an empty password leaves just the extension.
    const Case cases[] = {
        {password, 0, concat({}, password, 16)},
        {password, -7, concat({}, password, 16)},
        {password, 1, concat({1, 0, 0, 0}, password, 12)},
        {BytesOf("ab"), 0x01020304, concat(concat({4, 3, 2, 1}, BytesOf("ab"), 2), ext, 10)},
        {BytesOf("abc"), 0, concat(BytesOf("abc"), ext, 13)},
        {{}, 0, ext},
    };
    auto plain = Sample(40);
    for (const auto& c : cases) {
        // Checks the table itself, since OpenSSL reads 16 bytes from the key pointer without
        // knowing the vector's size.
        ASSERT_EQ(c.key.size(), 16u);
        EXPECT_EQ(Light::Encrypt(plain, c.password, c.salt),
                  ReferenceCbc(EVP_aes_128_cbc(), c.key, c.key, plain))
            << c.salt << " " << c.password.size();
    }
    EXPECT_EQ(Light::Encrypt(plain, password, 0), Light::Encrypt(plain, password, -7));
    EXPECT_NE(Light::Encrypt(plain, password, 0), Light::Encrypt(plain, password, 1));
}

TEST_F(LightTest, LengthsAndZeroPadding) {
    // Pairs of plain and encrypted size. Empty input stays empty, 16 bytes gain no extra block,
    // and 1000 grows to 1008, which is 63 blocks.
    for (auto [in, out] : {std::pair<size_t, size_t>{0, 0}, {5, 16}, {16, 16}, {17, 32}, {1000, 1008}}) {
        auto plain = Sample(in);
        auto crypted = ByteExtension::EncryptLight(plain, password, 3);
        EXPECT_EQ(crypted.size(), out) << in;
        auto back = ByteExtension::DecryptLight(crypted, password, 3);
        // The original length is not stored, so decryption returns the padding as well and the
        // expected data is extended with zeros to match.
        plain.resize(out, 0);
        EXPECT_EQ(back, plain) << in;
    }
    EXPECT_THROW(Light::Decrypt(Sample(20), password, 0), Game::Crypto::CryptoError);
}

TEST_F(LightTest, ExtensionIsValidatedAndReadOnlyOnceSet) {
    EXPECT_NO_THROW(Light::SetCryptoPasswordExtension(EXTENSION));
    EXPECT_THROW(Light::SetCryptoPasswordExtension("Another-Value#16"), std::logic_error);
    // The extension is already set here, yet these raise invalid_argument and not the logic_error
    // above, so the value is checked before the set-once rule. The last one is 16 bytes long but
    // starts with a two-byte UTF-8 character, so the right byte count alone is not enough.
    for (const char* bad : {"short", "seventeen-chars!!", "tab\there-16char", "\xC3\xA9-fifteen-chars"}) {
        EXPECT_THROW(Light::SetCryptoPasswordExtension(bad), std::invalid_argument) << bad;
    }
    EXPECT_EQ(std::vector<std::uint8_t>(Light::CryptoPasswordExtension().begin(),
                                        Light::CryptoPasswordExtension().end()),
              BytesOf(EXTENSION));
}

TEST(LightUnsetTest, UseBeforeTheExtensionIsSetFails) {
    // A fresh process, so that no other test has set the extension yet.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            try {
                Light::Encrypt(Sample(16), BytesOf("pw"), 0);
            } catch (const std::logic_error& e) {
                // The exit code carries the result out of the child process: 42 for the expected
                // error, 1 for another logic_error, 2 when nothing is thrown. The text has to be
                // checked because invalid_argument is a logic_error too.
                std::exit(std::strstr(e.what(), "not set") ? 42 : 1);
            }
            std::exit(2);
        },
        ::testing::ExitedWithCode(42), "");
}

// The log is compared with this whole text, so the wording and the line break must match the
// cipher's message exactly.
std::string SaltWarning(size_t length) {
    return "Salt length is not enough. length = " + std::to_string(length) +
           " byte.\nRecommended salt length be 20 byte or more.";
}

// One PBKDF2 run with HMAC-SHA1 and 1000 iterations gives 48 bytes: the first 32 are the AES-256
// key and the last 16 the IV. The password goes in as its raw UTF-8 bytes.
std::vector<std::uint8_t> ReferenceStrong(const std::string& password, const std::vector<std::uint8_t>& salt,
                                          const std::vector<std::uint8_t>& plain) {
    std::vector<std::uint8_t> material(48);
    PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()), salt.data(),
                      static_cast<int>(salt.size()), 1000, EVP_sha1(), 48, material.data());
    std::vector<std::uint8_t> key(material.begin(), material.begin() + 32),
        iv(material.begin() + 32, material.end());
    return ReferenceCbc(EVP_aes_256_cbc(), key, iv, plain);
}

// The engine is here so that warnings land in sim.log, where the tests can read them. The salt has
// 20 bytes, just enough to avoid the warning that 19 bytes cause.
struct StrongTest : ::testing::Test {
    Backends::Sim::SimEngine sim;
    std::vector<std::uint8_t> salt = BytesOf("0123456789abcdefghij");  // 20 bytes
};

TEST_F(StrongTest, MatchesPbkdf2KeyAndIvWithAes256AcrossChunkBoundaries) {
    // The sizes lie on both sides of the 16-byte block and the 4096-byte chunk. For example, 4097
    // leaves one byte for a second chunk and encrypts to 4112 bytes.
    for (size_t size : {0u, 1u, 15u, 16u, 4095u, 4096u, 4097u, 10000u}) {
        auto plain = Sample(size);
        auto crypted = ByteExtension::EncryptStrong(plain, "pässword", salt);
        EXPECT_EQ(crypted, ReferenceStrong("pässword", salt, plain)) << size;
        auto back = ByteExtension::DecryptStrong(crypted, "pässword", salt);
        plain.resize(crypted.size(), 0);
        EXPECT_EQ(back, plain) << size;
    }
    EXPECT_TRUE(sim.log.Entries().empty());
}

TEST_F(StrongTest, SaltWarningsAndTheShortSaltFailure) {
    auto plain = Sample(33);
    // One byte below the recommended length: the result is still correct, and a single warning is
    // logged.
    auto salt19 = Repeated(5, 19);
    EXPECT_EQ(ByteExtension::EncryptStrong(plain, "pw", salt19), ReferenceStrong("pw", salt19, plain));
    EXPECT_EQ(sim.log.Texts(), std::vector<std::string>{SaltWarning(19)});
    EXPECT_EQ(sim.log.CountLevel(Platform::LogLevel::Warning), 1u);

    sim.log.Clear();
    auto crypted = ByteExtension::EncryptStrong(plain, "pw", salt19);
    // Encrypting has just warned again, so the log is cleared to show that decrypting with the
    // same salt stays silent.
    sim.log.Clear();
    ByteExtension::DecryptStrong(crypted, "pw", salt19);
    EXPECT_TRUE(sim.log.Entries().empty());

    MemoryStream src(plain), dst;
    // Seven bytes are refused outright, but only after the warning has been logged. The
    // destination ends up closed with nothing written to it.
    EXPECT_THROW(Strong::Encrypt(src, dst, "pw", Repeated(5, 7)), std::invalid_argument);
    EXPECT_EQ(sim.log.Texts(), std::vector<std::string>{SaltWarning(7)});
    EXPECT_TRUE(dst.IsClosed());
    EXPECT_TRUE(dst.ToArray().empty());
    EXPECT_THROW(ByteExtension::DecryptStrong(crypted, "pw", Repeated(5, 7)), std::invalid_argument);
}

TEST_F(StrongTest, StreamsAreClosedAsEachDirectionPromises) {
    MemoryStream plain(Sample(100)), crypted;
    Strong::Encrypt(plain, crypted, "pw", salt);
    // Encrypt closes its destination and leaves the source open, while Decrypt does the reverse,
    // so in both directions it is the encrypted side that gets closed.
    EXPECT_FALSE(plain.IsClosed());
    EXPECT_TRUE(crypted.IsClosed());

    MemoryStream src(crypted.ToArray()), dst;
    Strong::Decrypt(src, dst, "pw", salt);
    EXPECT_TRUE(src.IsClosed());
    EXPECT_FALSE(dst.IsClosed());
    // The 100 bytes come back as 112, seven blocks, because the padding is not removed.
    EXPECT_EQ(dst.ToArray().size(), 112u);

    // Without its last byte the data is 111 long, which is not a whole number of blocks. The
    // source has to be closed even though decryption fails.
    MemoryStream torn(std::vector<std::uint8_t>(crypted.ToArray().begin(), crypted.ToArray().end() - 1)), out;
    EXPECT_THROW(Strong::Decrypt(torn, out, "pw", salt), Game::Crypto::CryptoError);
    EXPECT_TRUE(torn.IsClosed());
    EXPECT_TRUE(ByteExtension::EncryptStrong({}, "pw", salt).empty());
}

// A source of generated bytes and a sink that only checks and counts: neither holds the data,
// so the sizes seen show what the cipher itself buffers.
class Generator : public Stream {
public:
    // The position is compared with failAt at the start of a read, so the error comes on the first
    // read that begins at or beyond it. The default is too large to be reached in practice.
    explicit Generator(size_t total, size_t failAt = SIZE_MAX) : total_(total), failAt_(failAt) {}
    size_t Read(std::span<std::uint8_t> buffer) override {
        // Records the size of the buffer offered, not the bytes delivered, so a short last read
        // does not hide the chunk size.
        largestRead = std::max(largestRead, buffer.size());
        if (position_ >= failAt_) {
            throw StreamError("source broke");
        }
        size_t n = std::min(buffer.size(), total_ - position_);
        for (size_t i = 0; i < n; ++i) {
            // Uses the absolute position, so the bytes are the same however the reads are split.
            buffer[i] = static_cast<std::uint8_t>((position_ + i) * 131 + 7);
        }
        position_ += n;
        return n;
    }
    void Write(std::span<const std::uint8_t>) override { throw StreamError("read-only"); }
    void Close() override { closed = true; }
    size_t largestRead = 0;
    bool closed = false;

private:
    size_t total_, position_ = 0, failAt_;
};

// Hashes what is written instead of keeping it, so a large output can be compared through 32 bytes
// of SHA-256.
class DigestSink : public Stream {
public:
    // The sink owns its digest context and frees it on destruction, so a copy would free it twice.
    DigestSink(const DigestSink&) = delete;
    DigestSink& operator=(const DigestSink&) = delete;
    DigestSink() : ctx_(EVP_MD_CTX_new()) { EVP_DigestInit_ex(ctx_, EVP_sha256(), nullptr); }
    ~DigestSink() override { EVP_MD_CTX_free(ctx_); }
    size_t Read(std::span<std::uint8_t>) override { throw StreamError("write-only"); }
    void Write(std::span<const std::uint8_t> data) override {
        largestWrite = std::max(largestWrite, data.size());
        total += data.size();
        EVP_DigestUpdate(ctx_, data.data(), data.size());
    }
    void Close() override { closed = true; }
    // Finishes the hash, so call it once and after the last Write; the context takes no more data
    // afterwards.
    std::vector<std::uint8_t> Digest() {
        std::vector<std::uint8_t> out(32);
        EVP_DigestFinal_ex(ctx_, out.data(), nullptr);
        return out;
    }
    size_t largestWrite = 0, total = 0;
    bool closed = false;

private:
    EVP_MD_CTX* ctx_;
};

TEST_F(StrongTest, WorksInFixedChunksWhateverTheDataSize) {
    // One mebibyte plus 5 bytes, so that the last chunk is short and needs padding: 1048581 bytes
    // become 1048592.
    const size_t size = (size_t{1} << 20) + 5;
    Generator src(size);
    DigestSink dst;
    Strong::Encrypt(src, dst, "pw", salt);
    EXPECT_EQ(src.largestRead, 4096u);
    EXPECT_LE(dst.largestWrite, 4096u + 16u);
    EXPECT_EQ(dst.total, (size + 15) / 16 * 16);
    EXPECT_TRUE(dst.closed);

    DigestSink reference;
    auto expected = ByteExtension::EncryptStrong(Sample(size), "pw", salt);
    reference.Write(expected);
    EXPECT_EQ(dst.Digest(), reference.Digest());
}

TEST_F(StrongTest, AFailingSourceStillClosesTheDestination) {
    // With reads of 4096 bytes the third one starts at 8192 and throws, so the failure comes in
    // the middle of the data.
    Generator src(100000, 8192);
    DigestSink dst;
    EXPECT_THROW(Strong::Encrypt(src, dst, "pw", salt), StreamError);
    EXPECT_TRUE(dst.closed);
    // The source stays open on failure just as it does on success, which leaves closing it to the
    // caller.
    EXPECT_FALSE(src.closed);
}

TEST_F(StrongTest, FileStreamsCarryTheCipher) {
    // The process id in the name keeps test runs going on at the same time out of each other's
    // directory.
    auto dir = std::filesystem::temp_directory_path() / ("coin-cipher-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    auto plain = Sample(9000);
    {
        // The temporary stream is destroyed at the end of this statement, which flushes the file
        // before it is opened below.
        std::ofstream(dir / "plain", std::ios::binary)
            .write(reinterpret_cast<const char*>(plain.data()), 9000);
    }
    {
        FileStream src(dir / "plain", FileStream::Mode::Read), dst(dir / "crypted", FileStream::Mode::Create);
        Strong::Encrypt(src, dst, "pw", salt);
        EXPECT_TRUE(dst.IsClosed());
    }
    EXPECT_EQ(std::filesystem::file_size(dir / "crypted"), 9008u);
    FileStream src(dir / "crypted", FileStream::Mode::Read);
    MemoryStream dst;
    Strong::Decrypt(src, dst, "pw", salt);
    EXPECT_TRUE(src.IsClosed());
    plain.resize(9008, 0);
    EXPECT_EQ(dst.ToArray(), plain);
    EXPECT_THROW(FileStream(dir / "missing", FileStream::Mode::Read), StreamError);
    // Decrypt has closed src, so even a read of zero bytes is refused.
    EXPECT_THROW(src.Read(std::span<std::uint8_t>()), StreamError);
    std::filesystem::remove_all(dir);
}

}  // namespace
