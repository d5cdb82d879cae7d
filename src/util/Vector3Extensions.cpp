/*
 * The three-component counterpart of the Vector2 helpers: each function works on its own copy and
 * returns a result.
 */
#include "util/Vector3Extensions.h"

#include "util/VectorRounding.h"

namespace Sorvani::MiniGame::Coin {

namespace {
float SquaredLength(Engine::Vector3 v) {
    return v.x * v.x + v.y * v.y + v.z * v.z;
}
}  // namespace

bool Vector3Extensions::IsZeroVector(Engine::Vector3 v) {
    return !IsNotZeroVector(v);
}

bool Vector3Extensions::IsNotZeroVector(Engine::Vector3 v) {
    // For (1e-23, 0, 0) the square, 1e-46, is too small for a float and becomes 0, so the test
    // fails.
    return SquaredLength(v) > 0;
}

Engine::Vector3 Vector3Extensions::RoundDigit(Engine::Vector3 v, int validDigit) {
    // With validDigit 0 the scale is 1, and 2.5 rounds to 2 but 3.5 to 4.
    float p = VectorRounding::Scale(validDigit);
    return {VectorRounding::Round(v.x, p), VectorRounding::Round(v.y, p), VectorRounding::Round(v.z, p)};
}

Engine::Vector3 Vector3Extensions::SetX(Engine::Vector3 v, float x) {
    v.x = x;
    return v;
}

Engine::Vector3 Vector3Extensions::SetY(Engine::Vector3 v, float y) {
    v.y = y;
    return v;
}

Engine::Vector3 Vector3Extensions::SetZ(Engine::Vector3 v, float z) {
    v.z = z;
    return v;
}

}  // namespace Sorvani::MiniGame::Coin
