#pragma once

namespace Sorvani::MiniGame::Coin {

// The page bridge's guarded blocks end the same way: the caught failure is logged as an exception
// and handed to the debug overlay, when the scene has one. Call only from inside a catch block.
class BridgeFailure {
public:
    static void Report();
};

}  // namespace Sorvani::MiniGame::Coin
