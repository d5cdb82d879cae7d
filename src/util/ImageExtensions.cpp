#include "util/ImageExtensions.h"

using namespace CoinShell;

namespace Sorvani::MiniGame::Coin {

void ImageExtensions::SetSprite(Engine::Image* image, const Platform::Sprite* sprite) {
    if (!image || !image->IsAlive()) {
        return;
    }
    image->SetSprite(sprite);
    image->SetEnabled(sprite != nullptr);
}

}  // namespace Sorvani::MiniGame::Coin
