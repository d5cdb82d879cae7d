#pragma once

#include <deque>

namespace Sorvani::MiniGame::Coin {

// Tests over queues, oldest element first.
class QueueExtensions {
public:
    QueueExtensions() = delete;

    // True when match holds for some element; stops at the first hit.
    template <typename T, typename Predicate>
    static bool Contains(const std::deque<T>& items, Predicate match) {
        for (const auto& item : items) {
            if (match(item)) {
                return true;
            }
        }
        return false;
    }
};

}  // namespace Sorvani::MiniGame::Coin
