#pragma once

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace CoinShell::Platform {

struct Vector2 {
    float x = 0;
    float y = 0;
    friend bool operator==(const Vector2&, const Vector2&) = default;
};

struct Vector3 {
    float x = 0;
    float y = 0;
    float z = 0;
    friend bool operator==(const Vector3&, const Vector3&) = default;
};

struct Color {
    float r = 1;
    float g = 1;
    float b = 1;
    float a = 1;
    friend bool operator==(const Color&, const Color&) = default;
};

// A rectangle in pixels with its origin at the bottom-left corner of the screen, y growing upwards.
struct Rect {
    float x = 0;
    float y = 0;
    float width = 0;
    float height = 0;
    float xMin() const { return x; }
    float yMin() const { return y; }
    float xMax() const { return x + width; }
    float yMax() const { return y + height; }
    friend bool operator==(const Rect&, const Rect&) = default;
};

struct Keyframe {
    float time = 0;
    float value = 0;
};

struct AnimationCurve {
    std::vector<Keyframe> keys;
};

// An image resource for the UI image component; the engine only passes it around.
struct Sprite {
    std::string name;
};

}  // namespace CoinShell::Platform
