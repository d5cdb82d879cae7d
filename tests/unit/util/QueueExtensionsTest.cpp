/*
 * Checks that the queue search tests values from the front, ends at the first match and finds
 * nothing in an empty queue.
 */
#include "util/QueueExtensions.h"

#include <gtest/gtest.h>

#include <deque>

namespace {

using Sorvani::MiniGame::Coin::QueueExtensions;

TEST(QueueExtensions, ContainsTestsOldestFirstAndStopsAtTheFirstHit) {
    const std::deque<int> queue{1, 4, 6, 8};
    std::deque<int> tested;
    auto even = [&](int v) {
        // 6 and 8 are even too, so a search that went on would record them.
        tested.push_back(v);
        return v % 2 == 0;
    };
    EXPECT_TRUE(QueueExtensions::Contains(queue, even));
    EXPECT_EQ(tested, (std::deque<int>{1, 4}));

    EXPECT_FALSE(QueueExtensions::Contains(queue, [](int v) { return v > 8; }));
    EXPECT_FALSE(QueueExtensions::Contains(std::deque<int>{}, [](int) { return true; }));
}

}  // namespace
