/*
 * Loads libcrypto at run time and fills a table of function pointers that the ciphers and the hash
 * call through. OpenSsl() triggers the load on first use and keeps the outcome, table or failure
 * text, for the rest of the process. The library handle is never closed, so the pointers stay
 * valid.
 */
#include "storage/Libcrypto.h"

#include <dlfcn.h>

#include <string>
#include <type_traits>

#include "storage/CryptoError.h"

namespace Sorvani::MiniGame::Coin::Game::Crypto {

namespace {

// The library this program was built against: OpenSSL 3 keeps its binary interface within a major
// version.
constexpr const char* LIBRARY = "libcrypto.so.3";

// An empty failure means that calls is fully bound.
struct Loaded {
    Libcrypto calls;
    std::string failure;
};

Loaded Load() {
    Loaded loaded;
    void* library = dlopen(LIBRARY, RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        const char* error = dlerror();
        loaded.failure = std::string("cannot load libcrypto: ") + (error ? error : "unknown error");
        return loaded;
    }
    Libcrypto& c = loaded.calls;
    const char* missing = nullptr;
    // Looks up one symbol and casts it to the entry's own type. The first missing name is kept for
    // the message.
    auto bind = [&](auto& entry, const char* name) {
        entry = reinterpret_cast<std::remove_reference_t<decltype(entry)>>(dlsym(library, name));
        if (!entry && !missing) {
            missing = name;
        }
    };
// One name serves as both field and symbol. A field added to Libcrypto needs a line here too, or
// it stays null without a failure being reported.
#define COIN_BIND(name) bind(c.name, #name)
    COIN_BIND(EVP_CIPHER_fetch);
    COIN_BIND(EVP_CIPHER_free);
    COIN_BIND(EVP_CIPHER_CTX_new);
    COIN_BIND(EVP_CIPHER_CTX_free);
    COIN_BIND(EVP_CIPHER_CTX_set_padding);
    COIN_BIND(EVP_CipherInit_ex2);
    COIN_BIND(EVP_CipherUpdate);
    COIN_BIND(EVP_CipherFinal_ex);
    COIN_BIND(EVP_MAC_fetch);
    COIN_BIND(EVP_MAC_free);
    COIN_BIND(EVP_MAC_CTX_new);
    COIN_BIND(EVP_MAC_CTX_free);
    COIN_BIND(EVP_MAC_CTX_set_params);
    COIN_BIND(EVP_MAC_init);
    COIN_BIND(EVP_MAC_update);
    COIN_BIND(EVP_MAC_final);
    COIN_BIND(OSSL_PARAM_construct_utf8_string);
    COIN_BIND(OSSL_PARAM_construct_end);
    COIN_BIND(PKCS5_PBKDF2_HMAC);
    COIN_BIND(EVP_sha1);
    COIN_BIND(EVP_EncodeBlock);
    COIN_BIND(EVP_DecodeBlock);
#undef COIN_BIND
    if (missing) {
        loaded.failure = std::string("cannot load libcrypto: it has no ") + missing;
        loaded.calls = Libcrypto{};
    }
    return loaded;
}

}  // namespace

const Libcrypto& OpenSsl() {
    // Load() returns its failure instead of throwing: an exception would leave the static unset
    // and repeat the load on the next call.
    static const Loaded loaded = Load();
    if (!loaded.failure.empty()) {
        throw CryptoError(loaded.failure);
    }
    return loaded.calls;
}

}  // namespace Sorvani::MiniGame::Coin::Game::Crypto
