#pragma once

#include "engine/Text.h"
#include "platform/Types.h"

namespace Sorvani::MiniGame::Coin {

class ImageExtensions {
public:
    ImageExtensions() = delete;

    // Shows the sprite, and hides the image when there is none. A null or destroyed image is left alone.
    static void SetSprite(CoinShell::Engine::Image* image, const CoinShell::Platform::Sprite* sprite);
};

}  // namespace Sorvani::MiniGame::Coin
