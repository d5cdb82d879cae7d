/*
 * Zero tests, rounding and component replacement for two-component vectors, taken by value so that
 * the caller's vector stays unchanged.
 */
#include "util/Vector2Extensions.h"

#include "util/VectorRounding.h"

namespace Sorvani::MiniGame::Coin {

namespace {
float SquaredLength(Engine::Vector2 v) {
    return v.x * v.x + v.y * v.y;
}
}  // namespace

bool Vector2Extensions::IsZeroVector(Engine::Vector2 v) {
    return !IsNotZeroVector(v);
}

bool Vector2Extensions::IsNotZeroVector(Engine::Vector2 v) {
    return SquaredLength(v) > 0;
}

Engine::Vector2 Vector2Extensions::RoundDigit(Engine::Vector2 v, int validDigit) {
    // With validDigit 2 the scale is 100, so 1.234 becomes 123.4, then 123, then 1.23.
    float p = VectorRounding::Scale(validDigit);
    return {VectorRounding::Round(v.x, p), VectorRounding::Round(v.y, p)};
}

Engine::Vector2 Vector2Extensions::SetX(Engine::Vector2 v, float x) {
    v.x = x;
    return v;
}

Engine::Vector2 Vector2Extensions::SetY(Engine::Vector2 v, float y) {
    v.y = y;
    return v;
}

}  // namespace Sorvani::MiniGame::Coin
