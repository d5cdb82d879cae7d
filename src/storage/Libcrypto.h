#pragma once

#include <openssl/core.h>
#include <openssl/evp.h>
#include <openssl/params.h>

namespace Sorvani::MiniGame::Coin::Game::Crypto {

// The OpenSSL calls the ciphers, the derivation, the keyed hash and Base-64 make, named as OpenSSL
// names them. libcrypto is loaded with the first of them: a session that never encrypts (the shell
// only ever sets the key extension) keeps neither its mapping nor its relocated tables.
struct Libcrypto {
    decltype(&::EVP_CIPHER_fetch) EVP_CIPHER_fetch = nullptr;
    decltype(&::EVP_CIPHER_free) EVP_CIPHER_free = nullptr;
    decltype(&::EVP_CIPHER_CTX_new) EVP_CIPHER_CTX_new = nullptr;
    decltype(&::EVP_CIPHER_CTX_free) EVP_CIPHER_CTX_free = nullptr;
    decltype(&::EVP_CIPHER_CTX_set_padding) EVP_CIPHER_CTX_set_padding = nullptr;
    decltype(&::EVP_CipherInit_ex2) EVP_CipherInit_ex2 = nullptr;
    decltype(&::EVP_CipherUpdate) EVP_CipherUpdate = nullptr;
    decltype(&::EVP_CipherFinal_ex) EVP_CipherFinal_ex = nullptr;
    decltype(&::EVP_MAC_fetch) EVP_MAC_fetch = nullptr;
    decltype(&::EVP_MAC_free) EVP_MAC_free = nullptr;
    decltype(&::EVP_MAC_CTX_new) EVP_MAC_CTX_new = nullptr;
    decltype(&::EVP_MAC_CTX_free) EVP_MAC_CTX_free = nullptr;
    decltype(&::EVP_MAC_CTX_set_params) EVP_MAC_CTX_set_params = nullptr;
    decltype(&::EVP_MAC_init) EVP_MAC_init = nullptr;
    decltype(&::EVP_MAC_update) EVP_MAC_update = nullptr;
    decltype(&::EVP_MAC_final) EVP_MAC_final = nullptr;
    decltype(&::OSSL_PARAM_construct_utf8_string) OSSL_PARAM_construct_utf8_string = nullptr;
    decltype(&::OSSL_PARAM_construct_end) OSSL_PARAM_construct_end = nullptr;
    decltype(&::PKCS5_PBKDF2_HMAC) PKCS5_PBKDF2_HMAC = nullptr;
    decltype(&::EVP_sha1) EVP_sha1 = nullptr;
    decltype(&::EVP_EncodeBlock) EVP_EncodeBlock = nullptr;
    decltype(&::EVP_DecodeBlock) EVP_DecodeBlock = nullptr;
};

// The loaded library. Loaded once, by the first caller; CryptoError (the same one to every caller)
// when it cannot be loaded or lacks one of the calls.
const Libcrypto& OpenSsl();

}  // namespace Sorvani::MiniGame::Coin::Game::Crypto
