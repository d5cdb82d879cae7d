/*
 * Assigns even a null sprite, then derives the enabled state from it, so a later non-null sprite
 * re-enables the image.
 */
#include "util/ImageExtensions.h"

namespace Sorvani::MiniGame::Coin {

void ImageExtensions::SetSprite(Engine::Image* image, const Engine::Sprite* sprite) {
    if (!image || !image->IsAlive()) {
        return;
    }
    image->SetSprite(sprite);
    image->SetEnabled(sprite != nullptr);
}

}  // namespace Sorvani::MiniGame::Coin
