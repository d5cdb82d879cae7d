/*
 * Takes the duration from the last stored key without searching, so keys must be in ascending time
 * order.
 */
#include "util/AnimationCurveExtensions.h"

namespace Sorvani::MiniGame::Coin {

float AnimationCurveExtensions::GetDuration(const Engine::AnimationCurve* curve) {
    if (!curve || curve->keys.empty()) {
        return 0;
    }
    return curve->keys.back().time;
}

}  // namespace Sorvani::MiniGame::Coin
