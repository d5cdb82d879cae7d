#pragma once

#include <cstddef>
#include <ranges>
#include <span>

#include "engine/RandomSource.h"
#include "numeric/IntExtensions.h"

namespace Sorvani::MiniGame::Coin {

// Safe forms of common work on fixed arrays: any contiguous range (std::array, a built-in array, a
// vector or a span). A null pointer stands for an absent array; operations whose array must be present
// take a reference.
class ArrayExtensions {
public:
    ArrayExtensions() = delete;

    template <std::ranges::contiguous_range R>
    static bool Any(const R* items) {
        return items && std::ranges::size(*items) != 0;
    }

    template <std::ranges::contiguous_range R>
    static std::ranges::range_value_t<R> Random(const R* items) {
        if (!Any(items)) {
            return {};
        }
        return std::ranges::data(*items)[CoinShell::Engine::Random::Range(0, Length(*items))];
    }

    // The index wraps into the array: -1 gives the last element, the length gives the first.
    template <std::ranges::contiguous_range R>
    static std::ranges::range_value_t<R> GetRepeat(const R* items, int index) {
        if (!Any(items)) {
            return {};
        }
        return std::ranges::data(*items)[IntExtensions::Repeat(index, Length(*items))];
    }

    template <std::ranges::contiguous_range R, typename V>
    static bool Contains(const R& items, const V& value) {
        for (const auto& item : items) {
            if (item == value) {
                return true;
            }
        }
        return false;
    }

    // The first element for which match is true, or the default value.
    template <std::ranges::contiguous_range R, typename Predicate>
    static std::ranges::range_value_t<R> Find(const R& items, Predicate match) {
        for (const auto& item : items) {
            if (match(item)) {
                return item;
            }
        }
        return {};
    }

    template <std::ranges::contiguous_range R, typename Func>
    static void ForEach(R& items, Func func) {
        for (auto& item : items) {
            func(item);
        }
    }

    // The largest element; the smallest 32-bit integer for an empty array.
    static int Max(std::span<const int> items);
    // The largest element, where a NaN never wins; the lowest finite float for an empty array.
    static float Max(std::span<const float> items);
    // The index of the first element equal to value, or -1.
    static int IndexOf(std::span<const int> items, int value);

private:
    template <std::ranges::contiguous_range R>
    static int Length(const R& items) {
        return static_cast<int>(std::ranges::size(items));
    }
};

}  // namespace Sorvani::MiniGame::Coin
