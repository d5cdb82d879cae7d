#pragma once

#include <stdexcept>

namespace Sorvani::MiniGame::Coin::Game::Crypto {

// A cipher, derivation or hash that OpenSSL refused, or a ciphertext of the wrong length.
class CryptoError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace Sorvani::MiniGame::Coin::Game::Crypto
