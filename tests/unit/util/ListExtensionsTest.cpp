/*
 * Checks helpers that let a vector be read by unsafe indexes, used as a queue or stack, extended
 * without duplicates, shuffled and picked from at random. Most take a pointer, where null means an
 * absent list, and answer with a default value instead of failing. The random tests script the
 * numbers to be drawn and record the ranges asked for, so they check both the result and how the
 * generator was used.
 */
#include "util/ListExtensions.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "RandomFixture.h"

using namespace CoinShell;

namespace {

using Sorvani::MiniGame::Coin::ListExtensions;
using Strings = std::vector<std::string>;
using UtilTest::ScriptedRandom;

// An empty "get" marks an index out of range, which works because no element of the tested list is
// empty.
struct IndexCase {
    int index;
    const char* get;
    const char* clamp;
    const char* repeat;
};

TEST(ListExtensionsReads, IndexedReadsOnThreeElements) {
    const Strings list{"a", "b", "c"};
    // Clamping moves -5 to index 0 and 10 to index 2. Repeating wraps in both directions: -5 + 6 =
    // 1 gives "b", and 10 - 9 = 1 gives "b" too.
    const IndexCase cases[] = {
        {-5, "", "a", "b"}, {-1, "", "a", "c"}, {0, "a", "a", "a"}, {2, "c", "c", "c"},
        {3, "", "c", "a"},  {4, "", "c", "b"},  {10, "", "c", "b"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        bool inRange = *c.get != '\0';
        EXPECT_EQ(ListExtensions::IsSafe(&list, c.index), inRange);
        EXPECT_EQ(ListExtensions::Get(&list, c.index), c.get);
        EXPECT_EQ(ListExtensions::GetClamp(&list, c.index), c.clamp);
        EXPECT_EQ(ListExtensions::GetRepeat(&list, c.index), c.repeat);
        // The stale text shows that a failed TryGetValue still overwrites its output with the
        // default.
        std::string value = "stale";
        EXPECT_EQ(ListExtensions::TryGetValue(&list, c.index, value), inRange);
        EXPECT_EQ(value, c.get);
    }
}

TEST(ListExtensionsReads, AbsentAndEmptyListsGiveDefaults) {
    const Strings empty;
    for (const Strings* list : {static_cast<const Strings*>(nullptr), &empty}) {
        SCOPED_TRACE(list ? "empty" : "absent");
        for (int index : {-1, 0, 1}) {
            EXPECT_FALSE(ListExtensions::IsSafe(list, index));
            EXPECT_EQ(ListExtensions::Get(list, index), "");
            EXPECT_EQ(ListExtensions::GetClamp(list, index), "");
            // An index cannot be wrapped by a count of zero, so an empty list has to be answered
            // before that step.
            EXPECT_EQ(ListExtensions::GetRepeat(list, index), "");
            std::string value = "stale";
            EXPECT_FALSE(ListExtensions::TryGetValue(list, index, value));
            EXPECT_EQ(value, "");
        }
        EXPECT_FALSE(ListExtensions::Any(list));
        EXPECT_EQ(ListExtensions::FirstOrDefault(list), "");
    }
    EXPECT_EQ(ListExtensions::LastOrDefault(empty), "");
    EXPECT_EQ(ListExtensions::IndexOf(empty, [](const std::string&) { return true; }), -1);
    // Numbers and pointers default to zero and none.
    EXPECT_EQ(ListExtensions::Get<int>(nullptr, 0), 0);
    EXPECT_EQ(ListExtensions::Get<const int*>(nullptr, 0), nullptr);
}

TEST(ListExtensionsReads, EndsAndSearch) {
    const Strings list{"a", "bb", "cc"};
    EXPECT_TRUE(ListExtensions::Any(&list));
    EXPECT_EQ(ListExtensions::FirstOrDefault(&list), "a");
    EXPECT_EQ(ListExtensions::LastOrDefault(list), "cc");
    // Both "bb" and "cc" match, and the lower index wins.
    EXPECT_EQ(ListExtensions::IndexOf(list, [](const std::string& s) { return s.size() == 2; }), 1);
    EXPECT_EQ(ListExtensions::IndexOf(list, [](const std::string& s) { return s.empty(); }), -1);
}

TEST(ListExtensionsEdits, QueueTakesFromTheFrontAndStackFromTheBack) {
    Strings list{"a", "b", "c"};
    EXPECT_EQ(ListExtensions::Dequeue(&list), "a");
    EXPECT_EQ(ListExtensions::Pop(&list), "c");
    EXPECT_EQ(list, Strings{"b"});
    // Enqueue and Push both append at the back. The queue and the stack differ only in the end
    // they take from.
    ListExtensions::Enqueue(&list, std::string("d"));
    ListExtensions::Push(&list, std::string("e"));
    EXPECT_EQ(list, (Strings{"b", "d", "e"}));

    Strings empty;
    EXPECT_EQ(ListExtensions::Dequeue(&empty), "");
    EXPECT_EQ(ListExtensions::Pop(&empty), "");
    EXPECT_TRUE(empty.empty());
    EXPECT_EQ(ListExtensions::Dequeue<std::string>(nullptr), "");
    EXPECT_EQ(ListExtensions::Pop<std::string>(nullptr), "");
    // Adding to an absent list does nothing.
    ListExtensions::Enqueue<std::string>(nullptr, "x");
    ListExtensions::Push<std::string>(nullptr, "x");
}

TEST(ListExtensionsEdits, AddsOnlyWhatIsMissing) {
    struct Case {
        const char* name;
        Strings self;
        Strings items;
        bool added;
        Strings after;
    };
    // Each item is checked against the list as it grows: the first "x" is appended, the second
    // finds it there, and "y" was present from the start. The result is true if at least one item
    // was added.
    const Case cases[] = {
        {"repeated value appended once", {"y"}, {"x", "x", "y"}, true, {"y", "x"}},
        {"nothing new", {"y"}, {"y"}, false, {"y"}},
        {"into an empty list", {}, {"a", "b"}, true, {"a", "b"}},
        {"from an empty list", {"a"}, {}, false, {"a"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Strings self = c.self;
        EXPECT_EQ(ListExtensions::AddRangeIfNotContains(&self, &c.items), c.added);
        EXPECT_EQ(self, c.after);
    }

    Strings self{"a"};
    EXPECT_FALSE(ListExtensions::AddRangeIfNotContains(&self, static_cast<const Strings*>(nullptr)));
    EXPECT_FALSE(ListExtensions::AddRangeIfNotContains(static_cast<Strings*>(nullptr), &self));
    // Source and target may be the same list; nothing is missing then, so it is not changed while
    // being walked.
    EXPECT_FALSE(ListExtensions::AddRangeIfNotContains(&self, &self));
    EXPECT_EQ(self, Strings{"a"});
    EXPECT_TRUE(ListExtensions::AddIfNotContains(self, std::string("b")));
    EXPECT_FALSE(ListExtensions::AddIfNotContains(self, std::string("a")));
    EXPECT_EQ(self, (Strings{"a", "b"}));
}

using ListRandom = UtilTest::RandomFixture;

TEST_F(ListRandom, RandomReadsTheDrawnIndex) {
    const Strings list{"a", "b", "c"};
    random->ints = {2};
    EXPECT_EQ(ListExtensions::Random(&list), "c");
    // The upper bound is the element count and is itself excluded, so the draw is always a valid
    // index.
    EXPECT_EQ(random->intCalls, (std::vector<ScriptedRandom::IntCall>{{0, 3}}));

    const Strings empty;
    EXPECT_EQ(ListExtensions::Random(&empty), "");
    EXPECT_EQ(ListExtensions::Random<std::string>(nullptr), "");
    // Still the one draw from above: absent and empty lists must not use up a random number.
    EXPECT_EQ(random->Calls(), 1u);
}

TEST_F(ListRandom, ShuffleSwapsForwardWithTheDrawnIndexes) {
    struct Case {
        const char* name;
        Strings list;
        std::deque<int> draws;
        std::vector<ScriptedRandom::IntCall> calls;
        Strings after;
    };
    // Each position but the last swaps with a drawn index from itself to the end. For "three,
    // rotated", swapping 0 with 1 gives b, a, c, and swapping 1 with 2 gives b, c, a.
    const Case cases[] = {
        {"empty", {}, {}, {}, {}},
        {"one element, no draw", {"a"}, {}, {}, {"a"}},
        {"two, drawn 0", {"a", "b"}, {0}, {{0, 2}}, {"a", "b"}},
        {"two, drawn 1", {"a", "b"}, {1}, {{0, 2}}, {"b", "a"}},
        {"three", {"a", "b", "c"}, {2, 1}, {{0, 3}, {1, 3}}, {"c", "b", "a"}},
        {"three, rotated", {"a", "b", "c"}, {1, 2}, {{0, 3}, {1, 3}}, {"b", "c", "a"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The recorded calls add up across cases, so they are cleared before each comparison.
        random->intCalls.clear();
        random->ints = c.draws;
        Strings list = c.list;
        ListExtensions::Shuffle(&list);
        EXPECT_EQ(list, c.after);
        EXPECT_EQ(random->intCalls, c.calls);
    }
    ListExtensions::Shuffle<int>(nullptr);
}

TEST_F(ListRandom, IntegerWeightsGiveEachDrawToTheFirstSumAboveIt) {
    const Strings items{"a", "b", "c"};
    // The running sums are 0, 3 and 4. Draws 0 to 2 are below 3 and give "b", while 3 is not below
    // 3 and goes on to "c". A weight of zero is never chosen.
    const std::vector<int> weights{0, 3, 1};
    const char* expected[] = {"b", "b", "b", "c"};
    for (int draw = 0; draw < 4; ++draw) {
        SCOPED_TRACE(draw);
        random->intCalls.clear();
        random->ints = {draw};
        EXPECT_EQ(ListExtensions::GetRandomItemByWeightTable(items, weights), expected[draw]);
        EXPECT_EQ(random->intCalls, (std::vector<ScriptedRandom::IntCall>{{0, 4}}));
    }

    random->intCalls.clear();
    random->ints = {0};
    // With a total of zero no sum lies above the draw, so the default comes back, without an error
    // line.
    EXPECT_EQ(ListExtensions::GetRandomItemByWeightTable(Strings{"a", "b"}, std::vector<int>{0, 0}), "");
    EXPECT_EQ(random->intCalls, (std::vector<ScriptedRandom::IntCall>{{0, 0}}));
    EXPECT_TRUE(sim.log.Entries().empty());
}

TEST_F(ListRandom, FloatWeightsDrawUpToTheTotalInclusive) {
    const Strings items{"a", "b", "c"};
    const std::vector<float> weights{0.0f, 1.5f, 0.5f};
    struct Case {
        float draw;
        const char* expected;
    };
    // The running sums are 0, 1.5 and 2, and a draw equal to a sum moves on to the next item. The
    // float range includes its upper end, so a draw of exactly 2 is possible and finds no item.
    for (auto c : {Case{0.0f, "b"}, Case{1.49f, "b"}, Case{1.5f, "c"}, Case{1.99f, "c"}, Case{2.0f, ""}}) {
        SCOPED_TRACE(c.draw);
        random->floatCalls.clear();
        random->floats = {c.draw};
        EXPECT_EQ(ListExtensions::GetRandomItemByWeightTable(items, weights), c.expected);
        ASSERT_EQ(random->floatCalls.size(), 1u);
        EXPECT_EQ(random->floatCalls[0].min, 0.0f);
        // The smallest positive float is far below the precision of 2, so adding it rounds back to
        // 2.
        EXPECT_EQ(random->floatCalls[0].max, 2.0f) << "the epsilon leaves a total of 2 unchanged";
    }
    EXPECT_EQ(ListExtensions::FLOAT_EPSILON, std::numeric_limits<float>::denorm_min());
}

TEST_F(ListRandom, MismatchedWeightsLogAndDoNotDraw) {
    const Strings items{"a", "b", "c"};
    // Too few weights here and too many on the next line: both are refused before a number is
    // drawn.
    EXPECT_EQ(ListExtensions::GetRandomItemByWeightTable(items, std::vector<int>{1, 1}), "");
    EXPECT_EQ(ListExtensions::GetRandomItemByWeightTable(items, std::vector<float>{1, 1, 1, 1}), "");
    ASSERT_EQ(sim.log.Entries().size(), 2u);
    for (const auto& entry : sim.log.Entries()) {
        EXPECT_EQ(entry.level, Platform::LogLevel::Error);
        EXPECT_EQ(entry.text, "Arrays length does not match.");
    }
    EXPECT_EQ(random->Calls(), 0u);
}

}  // namespace
