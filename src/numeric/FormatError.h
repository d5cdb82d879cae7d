#pragma once

#include <stdexcept>

namespace Sorvani::MiniGame::Coin {

// A text that is not in the form an operation reads (Base64, a number format).
class FormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace Sorvani::MiniGame::Coin
