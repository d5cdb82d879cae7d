/*
 * Takes the last key's time without searching, so it is the latest only when keys ascend.
 */
#include "util/AnimationCurveExtensions.h"

using namespace CoinShell;

namespace Sorvani::MiniGame::Coin {

float AnimationCurveExtensions::GetDuration(const Platform::AnimationCurve* curve) {
    if (!curve || curve->keys.empty()) {
        return 0;
    }
    return curve->keys.back().time;
}

}  // namespace Sorvani::MiniGame::Coin
