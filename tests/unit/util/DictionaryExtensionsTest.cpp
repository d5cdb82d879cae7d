/*
 * Checks the dictionary helpers for reading, storing, adding and picking at random, on both
 * ordered and hashed maps. A missing key or a null map reads as the default value, and edits to a
 * null map do nothing. Random picks use the scripted source, so the drawn position is known.
 */
#include "util/DictionaryExtensions.h"

#include <gtest/gtest.h>

#include <limits>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "RandomFixture.h"

namespace {

using Sorvani::MiniGame::Coin::DictionaryExtensions;
using Flags = std::map<std::string, bool>;
using Counts = std::unordered_map<std::string, int>;

TEST(DictionaryExtensionsEdits, GetAndSet) {
    Flags flags;
    EXPECT_FALSE(DictionaryExtensions::Get(&flags, "ready"));
    DictionaryExtensions::Set(&flags, "ready", true);
    EXPECT_TRUE(DictionaryExtensions::Get(&flags, "ready"));
    DictionaryExtensions::Set(&flags, "ready", false);
    EXPECT_EQ(flags, (Flags{{"ready", false}})) << "a second set replaces the value";

    EXPECT_FALSE(DictionaryExtensions::Get<Flags>(nullptr, "ready"));
    DictionaryExtensions::Set<Flags>(nullptr, "ready", true);
}

TEST(DictionaryExtensionsEdits, AddValueAddsOrStores) {
    Counts counts;
    // The first call finds no entry and stores 5; the second adds to it.
    DictionaryExtensions::AddValue(&counts, "coins", 5);
    DictionaryExtensions::AddValue(&counts, "coins", 5);
    EXPECT_EQ(counts.at("coins"), 10);
    DictionaryExtensions::AddValue(&counts, "coins", -12);
    EXPECT_EQ(counts.at("coins"), -2);

    counts["max"] = std::numeric_limits<int>::max();
    // The largest int plus 1 must give the smallest int.
    DictionaryExtensions::AddValue(&counts, "max", 1);
    EXPECT_EQ(counts.at("max"), std::numeric_limits<int>::min()) << "32-bit addition wraps";

    DictionaryExtensions::AddValue<Counts>(nullptr, "coins", 1);
    EXPECT_EQ(counts.size(), 2u);
}

using DictionaryRandom = UtilTest::RandomFixture;

TEST_F(DictionaryRandom, RandomReadsTheDrawnPositionOfTheEnumeration) {
    // The map enumerates by key, not by insertion, so draws 0, 1 and 2 give 1, 2 and 3.
    const std::map<std::string, int> sorted{{"c", 3}, {"a", 1}, {"b", 2}};
    for (int draw : {0, 1, 2}) {
        random->ints = {draw};
        EXPECT_EQ(DictionaryExtensions::Random(&sorted), draw + 1);
    }
    const Counts hashed{{"x", 10}, {"y", 20}, {"z", 30}};
    int position = 0;
    // The order of a hashed map is unspecified, so the expected values come from walking the same
    // unchanged map.
    for (const auto& [key, value] : hashed) {
        random->ints = {position++};
        EXPECT_EQ(DictionaryExtensions::Random(&hashed), value) << key;
    }
    for (const auto& call : random->intCalls) {
        EXPECT_EQ(call, (UtilTest::ScriptedRandom::IntCall{0, 3}));
    }

    const Counts empty;
    // The fixture has already recorded draws, so the count is compared with this snapshot instead
    // of zero.
    const size_t draws = random->Calls();
    EXPECT_EQ(DictionaryExtensions::Random(&empty), 0);
    EXPECT_EQ(DictionaryExtensions::Random<Counts>(nullptr), 0);
    EXPECT_EQ(random->Calls(), draws);
}

}  // namespace
