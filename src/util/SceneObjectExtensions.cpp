#include "util/SceneObjectExtensions.h"

#include <cstddef>

using namespace CoinShell;

namespace Sorvani::MiniGame::Coin {

void SceneObjectExtensions::SetLayerRecursively(Engine::SceneObject& self, int layer) {
    self.SetLayer(layer);
    for (std::size_t i = 0; i < self.GetChildCount(); ++i) {
        SetLayerRecursively(*self.GetChild(i), layer);
    }
}

}  // namespace Sorvani::MiniGame::Coin
