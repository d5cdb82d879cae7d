// The ciphers and the keyed hash on 1 MiB, each beside plain OpenSSL EVP doing the same work on the
// same buffer (including a new output array per call, which the operations also return).
#include <benchmark/benchmark.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>

#include <cstdint>
#include <vector>

#include "storage/ByteExtension.h"
#include "storage/Light.h"

namespace {

using Sorvani::MiniGame::Coin::ByteExtension;
using Sorvani::MiniGame::Coin::Game::Crypto::Light;

constexpr size_t SIZE = 1 << 20;

// The buffer is filled once, on the first call, and every later call returns the same bytes, so
// each operation and its raw counterpart work on identical input.
const std::vector<std::uint8_t>& Data() {
    static const std::vector<std::uint8_t> data = [] {
        std::vector<std::uint8_t> d(SIZE);
        for (size_t i = 0; i < SIZE; ++i) {
            // The factor 131 is odd, so the low byte runs through all 256 values before it
            // repeats: i = 0 gives 7, i = 1 gives 138, and i = 2 gives 269, which the cast cuts to
            // 13.
            d[i] = static_cast<std::uint8_t>(i * 131 + 7);
        }
        return d;
    }();
    return data;
}
const std::vector<std::uint8_t> PASSWORD(16, 0x42);
const std::vector<std::uint8_t> SALT(20, 0x17);
const std::vector<std::uint8_t> HASH_KEY(32, 0x5A);

std::vector<std::uint8_t> RawCbc(const char* name, const std::uint8_t* key, const std::uint8_t* iv,
                                 bool encrypt, const std::vector<std::uint8_t>& in) {
    // Both ciphers are fetched once and kept for the life of the process, so later calls do not
    // pay for the provider lookup.
    static EVP_CIPHER* aes128 = EVP_CIPHER_fetch(nullptr, "AES-128-CBC", nullptr);
    static EVP_CIPHER* aes256 = EVP_CIPHER_fetch(nullptr, "AES-256-CBC", nullptr);
    // The fifth character picks the cipher: '1' in "AES-128" takes the 128-bit one, and anything
    // else, such as the '2' in "AES-256", the 256-bit one. The name must have at least five
    // characters, and the key 16 or 32 bytes to match.
    EVP_CIPHER* cipher = name[4] == '1' ? aes128 : aes256;
    std::vector<std::uint8_t> out(in.size() + 16);
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    EVP_CipherInit_ex2(ctx, cipher, key, iv, encrypt ? 1 : 0, nullptr);
    // Without padding the input must be a whole number of 16-byte blocks, as 1 MiB is (65536 of
    // them). The decrypt runs need this too: they are fed the plain pattern as ciphertext, whose
    // last block would not hold valid padding.
    EVP_CIPHER_CTX_set_padding(ctx, 0);
    int n = 0, m = 0;
    EVP_CipherUpdate(ctx, out.data(), &n, in.data(), static_cast<int>(in.size()));
    // The final step writes after the n bytes of the update; with whole blocks and no padding it
    // adds none, so the resize below cuts the spare 16 bytes off again.
    EVP_CipherFinal_ex(ctx, out.data() + n, &m);
    EVP_CIPHER_CTX_free(ctx);
    out.resize(static_cast<size_t>(n) + static_cast<size_t>(m));
    return out;
}

// Called after the timing loop, when the iteration count is final; the rate counts input bytes.
void Bytes(benchmark::State& state) {
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * SIZE));
}

void BM_LightEncrypt(benchmark::State& state) {
    // Set before the loop, so that this cost stays out of the timing.
    Light::SetCryptoPasswordExtension("Bench-Extension!");
    for (auto _ : state) {
        benchmark::DoNotOptimize(ByteExtension::EncryptLight(Data(), PASSWORD, 0));
    }
    Bytes(state);
}

void BM_RawAes128CbcEncrypt(benchmark::State& state) {
    for (auto _ : state) {
        // The same 16 bytes serve as key and as initialization vector.
        benchmark::DoNotOptimize(RawCbc("AES-128", PASSWORD.data(), PASSWORD.data(), true, Data()));
    }
    Bytes(state);
}

void BM_LightDecrypt(benchmark::State& state) {
    Light::SetCryptoPasswordExtension("Bench-Extension!");
    for (auto _ : state) {
        benchmark::DoNotOptimize(ByteExtension::DecryptLight(Data(), PASSWORD, 0));
    }
    Bytes(state);
}

void BM_RawAes128CbcDecrypt(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(RawCbc("AES-128", PASSWORD.data(), PASSWORD.data(), false, Data()));
    }
    Bytes(state);
}

std::vector<std::uint8_t> RawStrong(bool encrypt) {
    std::uint8_t material[48];
    // The 48 bytes split into a 32-byte key and a 16-byte initialization vector. SHA-1 yields 20
    // bytes at a time, so they take three PBKDF2 blocks of 1000 iterations each. The derivation
    // runs on every call and is therefore part of the measured time.
    PKCS5_PBKDF2_HMAC("password", 8, SALT.data(), static_cast<int>(SALT.size()), 1000, EVP_sha1(), 48,
                      material);
    return RawCbc("AES-256", material, material + 32, encrypt, Data());
}

void BM_StrongEncrypt(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(ByteExtension::EncryptStrong(Data(), "password", SALT));
    }
    Bytes(state);
}

void BM_RawPbkdf2Aes256CbcEncrypt(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(RawStrong(true));
    }
    Bytes(state);
}

void BM_StrongDecrypt(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(ByteExtension::DecryptStrong(Data(), "password", SALT));
    }
    Bytes(state);
}

void BM_RawPbkdf2Aes256CbcDecrypt(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(RawStrong(false));
    }
    Bytes(state);
}

void BM_ToHash(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(ByteExtension::ToHash(Data(), HASH_KEY));
    }
    Bytes(state);
}

void BM_RawHmacSha256(benchmark::State& state) {
    for (auto _ : state) {
        // The array is made inside the loop to match the new output the measured operation
        // returns; 32 bytes is the full length of an HMAC-SHA256.
        std::vector<std::uint8_t> digest(32);
        size_t length = 0;
        EVP_Q_mac(nullptr, "HMAC", nullptr, "SHA256", nullptr, HASH_KEY.data(), HASH_KEY.size(),
                  Data().data(), Data().size(), digest.data(), digest.size(), &length);
        benchmark::DoNotOptimize(digest);
    }
    Bytes(state);
}

BENCHMARK(BM_LightEncrypt);
BENCHMARK(BM_RawAes128CbcEncrypt);
BENCHMARK(BM_LightDecrypt);
BENCHMARK(BM_RawAes128CbcDecrypt);
BENCHMARK(BM_StrongEncrypt);
BENCHMARK(BM_RawPbkdf2Aes256CbcEncrypt);
BENCHMARK(BM_StrongDecrypt);
BENCHMARK(BM_RawPbkdf2Aes256CbcDecrypt);
BENCHMARK(BM_ToHash);
BENCHMARK(BM_RawHmacSha256);

}  // namespace

BENCHMARK_MAIN();
