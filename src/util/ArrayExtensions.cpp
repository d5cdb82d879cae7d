/*
 * Scans borrowed spans once from left to right; an empty span skips the loop, leaving the starting
 * value or -1 as the result.
 */
#include "util/ArrayExtensions.h"

#include <limits>

namespace Sorvani::MiniGame::Coin {

int ArrayExtensions::Max(std::span<const int> items) {
    int max = std::numeric_limits<int>::min();
    for (int v : items) {
        if (v > max) {
            max = v;
        }
    }
    return max;
}

float ArrayExtensions::Max(std::span<const float> items) {
    // Starting from min(), the smallest positive normal float, would be wrong for negative input:
    // {-3, -1} would return that start instead of -1.
    float max = std::numeric_limits<float>::lowest();
    for (float v : items) {
        // A comparison with NaN is false, so a NaN is never taken.
        if (v > max) {
            max = v;
        }
    }
    return max;
}

int ArrayExtensions::IndexOf(std::span<const int> items, int value) {
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (items[i] == value) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

}  // namespace Sorvani::MiniGame::Coin
