#pragma once

#include "engine/SceneObject.h"

namespace Sorvani::MiniGame::Coin {

class SceneObjectExtensions {
public:
    SceneObjectExtensions() = delete;

    // Sets the layer of self and then of every object below it, in pre-order.
    static void SetLayerRecursively(CoinShell::Engine::SceneObject& self, int layer);
};

}  // namespace Sorvani::MiniGame::Coin
