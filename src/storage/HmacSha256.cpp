/*
 * Computes HMAC-SHA256 through OpenSSL's EVP_MAC calls. The algorithm is fetched once for the
 * process, and a context with SHA256 already chosen is built on a thread's first call. Compute
 * then starts that context afresh with the given key, feeds the data and reads the digest, so
 * threads share no changing state.
 */
#include "storage/HmacSha256.h"

#include <openssl/core_names.h>

#include <memory>

#include "storage/CryptoError.h"
#include "storage/Libcrypto.h"

namespace Sorvani::MiniGame::Coin::Game::Crypto {

namespace {

struct MacFree {
    void operator()(EVP_MAC* m) const { OpenSsl().EVP_MAC_free(m); }
};
struct MacCtxFree {
    void operator()(EVP_MAC_CTX* c) const { OpenSsl().EVP_MAC_CTX_free(c); }
};

EVP_MAC* Mac() {
    // Initialised on first use; if the fetch throws, the static stays unset and a later call tries
    // again.
    static const std::unique_ptr<EVP_MAC, MacFree> HMAC([] {
        EVP_MAC* mac = OpenSsl().EVP_MAC_fetch(nullptr, "HMAC", nullptr);
        if (!mac) {
            throw CryptoError("OpenSSL has no HMAC");
        }
        return mac;
    }());
    return HMAC.get();
}

EVP_MAC_CTX* Context() {
    thread_local const std::unique_ptr<EVP_MAC_CTX, MacCtxFree> CTX([] {
        EVP_MAC_CTX* ctx = OpenSsl().EVP_MAC_CTX_new(Mac());
        // A writable array because OpenSSL takes a char pointer here; it must live until the
        // parameters are set. The length 0 tells OpenSSL to measure the string itself.
        char digest[] = "SHA256";
        OSSL_PARAM params[] = {OpenSsl().OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, digest, 0),
                               OpenSsl().OSSL_PARAM_construct_end()};
        if (!ctx || OpenSsl().EVP_MAC_CTX_set_params(ctx, params) != 1) {
            // Freeing null does nothing, so this serves both a failed allocation and refused
            // parameters.
            OpenSsl().EVP_MAC_CTX_free(ctx);
            throw CryptoError("HMAC-SHA256 set-up failed");
        }
        return ctx;
    }());
    return CTX.get();
}

}  // namespace

std::array<std::uint8_t, HmacSha256::SIZE> HmacSha256::Compute(std::span<const std::uint8_t> key,
                                                               std::span<const std::uint8_t> data) {
    EVP_MAC_CTX* ctx = Context();
    // A null key would mean "keep the previous key", so an empty key needs a real address.
    static constexpr unsigned char NOTHING = 0;
    // The null parameter list leaves the digest chosen in Context() in force.
    if (OpenSsl().EVP_MAC_init(ctx, key.empty() ? &NOTHING : key.data(), key.size(), nullptr) != 1) {
        throw CryptoError("HMAC-SHA256 key set-up failed");
    }
    if (!data.empty() && OpenSsl().EVP_MAC_update(ctx, data.data(), data.size()) != 1) {
        throw CryptoError("HMAC-SHA256 update failed");
    }
    std::array<std::uint8_t, SIZE> digest{};
    size_t length = 0;
    // The written length is checked too, so a digest of another size is never returned.
    if (OpenSsl().EVP_MAC_final(ctx, digest.data(), &length, digest.size()) != 1 || length != SIZE) {
        throw CryptoError("HMAC-SHA256 final failed");
    }
    return digest;
}

}  // namespace Sorvani::MiniGame::Coin::Game::Crypto
