#pragma once

#include <exception>

namespace Sorvani::MiniGame::Coin {

// The page bridge's guarded blocks end the same way: the failure is logged as an exception and
// handed to the debug overlay, when the scene has one.
class BridgeFailure {
public:
    // Reports the exception being handled. Call only from inside a catch block.
    static void Report();
    // Reports a failure the bridge found itself, without throwing it first.
    static void Report(const std::exception& error);
};

}  // namespace Sorvani::MiniGame::Coin
