#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

#include "engine/Log.h"
#include "engine/RandomSource.h"
#include "numeric/IntExtensions.h"

namespace Sorvani::MiniGame::Coin {

// Safe forms of common list work. A null list stands for an absent one and is answered with the
// element type's default value, false or no effect; operations whose list must be present take a
// reference instead. Random draws go through the engine's shared generator.
class ListExtensions {
public:
    ListExtensions() = delete;

    // The engine's epsilon: the smallest positive float that stays distinct from 0.
    static constexpr float FLOAT_EPSILON = std::numeric_limits<float>::denorm_min();

    template <typename T>
    static bool Any(const std::vector<T>* items) {
        return items && !items->empty();
    }

    template <typename T>
    static bool IsSafe(const std::vector<T>* items, int index) {
        return items && index >= 0 && static_cast<std::size_t>(index) < items->size();
    }

    template <typename T>
    static T Get(const std::vector<T>* items, int index) {
        return IsSafe(items, index) ? (*items)[static_cast<std::size_t>(index)] : T{};
    }

    // Below 0 gives the first element, beyond the end the last.
    template <typename T>
    static T GetClamp(const std::vector<T>* items, int index) {
        if (!Any(items)) {
            return T{};
        }
        return (*items)[static_cast<std::size_t>(std::clamp(index, 0, Count(*items) - 1))];
    }

    // The index wraps into the list: -1 gives the last element, the count gives the first.
    template <typename T>
    static T GetRepeat(const std::vector<T>* items, int index) {
        if (!Any(items)) {
            return T{};
        }
        return (*items)[static_cast<std::size_t>(IntExtensions::Repeat(index, Count(*items)))];
    }

    template <typename T>
    static bool TryGetValue(const std::vector<T>* items, int index, T& value) {
        if (!IsSafe(items, index)) {
            value = T{};
            return false;
        }
        value = (*items)[static_cast<std::size_t>(index)];
        return true;
    }

    // The index of the first element for which match is true, or -1.
    template <typename T, typename Predicate>
    static int IndexOf(const std::vector<T>& items, Predicate match) {
        for (std::size_t i = 0; i < items.size(); ++i) {
            if (match(items[i])) {
                return static_cast<int>(i);
            }
        }
        return -1;
    }

    template <typename T>
    static T FirstOrDefault(const std::vector<T>* items) {
        return Get(items, 0);
    }

    template <typename T>
    static T LastOrDefault(const std::vector<T>& items) {
        return Get(&items, Count(items) - 1);
    }

    // Used as a queue the list adds at the end and takes from the front.
    template <typename T>
    static void Enqueue(std::vector<T>* items, T item) {
        if (items) {
            items->push_back(std::move(item));
        }
    }

    template <typename T>
    static T Dequeue(std::vector<T>* items) {
        if (!Any(items)) {
            return T{};
        }
        T first = std::move(items->front());
        items->erase(items->begin());
        return first;
    }

    // Used as a stack the list adds and takes at the end.
    template <typename T>
    static void Push(std::vector<T>* items, T item) {
        Enqueue(items, std::move(item));
    }

    template <typename T>
    static T Pop(std::vector<T>* items) {
        if (!Any(items)) {
            return T{};
        }
        T last = std::move(items->back());
        items->pop_back();
        return last;
    }

    // Appends the item unless the list already holds an equal one; true when appended.
    template <typename T>
    static bool AddIfNotContains(std::vector<T>& items, const T& item) {
        if (std::find(items.begin(), items.end(), item) != items.end()) {
            return false;
        }
        items.push_back(item);
        return true;
    }

    // True when at least one item was appended; a value repeated in items is appended once.
    template <typename T>
    static bool AddRangeIfNotContains(std::vector<T>* self, const std::vector<T>* items) {
        if (!self || !items) {
            return false;
        }
        bool added = false;
        // Indexed, because self and items may be the same list.
        for (std::size_t i = 0; i < items->size(); ++i) {
            T item = (*items)[i];
            added = AddIfNotContains(*self, item) || added;
        }
        return added;
    }

    template <typename T>
    static T Random(const std::vector<T>* items) {
        if (!Any(items)) {
            return T{};
        }
        return (*items)[static_cast<std::size_t>(CoinShell::Engine::Random::Range(0, Count(*items)))];
    }

    // Forward Fisher-Yates: position i takes an element drawn from i up to the end.
    template <typename T>
    static void Shuffle(std::vector<T>* items) {
        if (!Any(items)) {
            return;
        }
        int count = Count(*items);
        for (int i = 0; i < count - 1; ++i) {
            int j = CoinShell::Engine::Random::Range(i, count);
            if (j > i) {
                std::swap((*items)[static_cast<std::size_t>(i)], (*items)[static_cast<std::size_t>(j)]);
            }
        }
    }

    // One element, picked with probability proportional to its weight; a weight of 0 makes its
    // element unreachable. The default value when the counts differ or no element owns the draw.
    template <typename T>
    static T GetRandomItemByWeightTable(const std::vector<T>& items, const std::vector<int>& weights) {
        if (items.size() != weights.size()) {
            CoinShell::Engine::Log::Error(LENGTH_MISMATCH);
            return T{};
        }
        // Sums wrap as 32-bit two's complement arithmetic does.
        std::uint32_t total = 0;
        for (int w : weights) {
            total += static_cast<std::uint32_t>(w);
        }
        int r = CoinShell::Engine::Random::Range(0, static_cast<int>(total));
        std::uint32_t sum = 0;
        for (std::size_t i = 0; i < items.size(); ++i) {
            sum += static_cast<std::uint32_t>(weights[i]);
            if (r < static_cast<int>(sum)) {
                return items[i];
            }
        }
        return T{};
    }

    // As above with float weights; the draw includes both ends, so a draw of the total owns nothing.
    template <typename T>
    static T GetRandomItemByWeightTable(const std::vector<T>& items, const std::vector<float>& weights) {
        if (items.size() != weights.size()) {
            CoinShell::Engine::Log::Error(LENGTH_MISMATCH);
            return T{};
        }
        float total = 0;
        for (float w : weights) {
            total += w;
        }
        float r = CoinShell::Engine::Random::Range(0.0f, total - FLOAT_EPSILON);
        float sum = 0;
        for (std::size_t i = 0; i < items.size(); ++i) {
            sum += weights[i];
            if (r < sum) {
                return items[i];
            }
        }
        return T{};
    }

private:
    static constexpr const char* LENGTH_MISMATCH = "Arrays length does not match.";

    template <typename T>
    static int Count(const std::vector<T>& items) {
        return static_cast<int>(items.size());
    }
};

}  // namespace Sorvani::MiniGame::Coin
