/*
 * Stateless helpers on by-value copies, so the caller's vector never changes; both zero tests
 * share one squared-length comparison.
 */
#include "util/Vector3Extensions.h"

#include "util/VectorRounding.h"

using namespace CoinShell;

namespace Sorvani::MiniGame::Coin {

namespace {
float SquaredLength(Platform::Vector3 v) {
    return v.x * v.x + v.y * v.y + v.z * v.z;
}
}  // namespace

bool Vector3Extensions::IsZeroVector(Platform::Vector3 v) {
    // Negated because a <= 0 test would also be false for NaN, leaving both tests false.
    return !IsNotZeroVector(v);
}

bool Vector3Extensions::IsNotZeroVector(Platform::Vector3 v) {
    return SquaredLength(v) > 0;
}

Platform::Vector3 Vector3Extensions::RoundDigit(Platform::Vector3 v, int validDigit) {
    // With validDigit 1 the scale is 10, so 1.25 becomes 12.5, then 12, then 1.2.
    float p = VectorRounding::Scale(validDigit);
    return {VectorRounding::Round(v.x, p), VectorRounding::Round(v.y, p), VectorRounding::Round(v.z, p)};
}

Platform::Vector3 Vector3Extensions::SetX(Platform::Vector3 v, float x) {
    v.x = x;
    return v;
}

Platform::Vector3 Vector3Extensions::SetY(Platform::Vector3 v, float y) {
    v.y = y;
    return v;
}

Platform::Vector3 Vector3Extensions::SetZ(Platform::Vector3 v, float z) {
    v.z = z;
    return v;
}

}  // namespace Sorvani::MiniGame::Coin
