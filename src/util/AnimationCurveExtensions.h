#pragma once

#include "platform/Types.h"

namespace Sorvani::MiniGame::Coin {

class AnimationCurveExtensions {
public:
    AnimationCurveExtensions() = delete;

    // The time of the last key (not the span from the first); 0 for a null curve or one without keys.
    static float GetDuration(const CoinShell::Platform::AnimationCurve* curve);
};

}  // namespace Sorvani::MiniGame::Coin
