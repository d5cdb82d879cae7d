#include "util/Vector2Extensions.h"

#include "util/VectorRounding.h"

using namespace CoinShell;

namespace Sorvani::MiniGame::Coin {

namespace {
float SquaredLength(Platform::Vector2 v) {
    return v.x * v.x + v.y * v.y;
}
}  // namespace

bool Vector2Extensions::IsZeroVector(Platform::Vector2 v) {
    return !IsNotZeroVector(v);
}

bool Vector2Extensions::IsNotZeroVector(Platform::Vector2 v) {
    return SquaredLength(v) > 0;
}

Platform::Vector2 Vector2Extensions::RoundDigit(Platform::Vector2 v, int validDigit) {
    float p = VectorRounding::Scale(validDigit);
    return {VectorRounding::Round(v.x, p), VectorRounding::Round(v.y, p)};
}

Platform::Vector2 Vector2Extensions::SetX(Platform::Vector2 v, float x) {
    v.x = x;
    return v;
}

Platform::Vector2 Vector2Extensions::SetY(Platform::Vector2 v, float y) {
    v.y = y;
    return v;
}

}  // namespace Sorvani::MiniGame::Coin
