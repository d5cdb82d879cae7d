#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "TempFolder.h"
#include "backends/desktop/SqliteSettings.h"
#include "backends/sim/SimEngine.h"
#include "backends/sim/SimSettings.h"

using namespace CoinShell;

namespace {

using Platform::SettingsError;
using Platform::SettingsStore;

struct SettingsRevision : ::testing::Test {
    Backends::Sim::SimEngine sim;
    TempFolder folder;
    std::shared_ptr<Backends::Sim::SimDisk> disk = std::make_shared<Backends::Sim::SimDisk>();
    std::set<std::uint64_t> seen;

    // The store's revision, which must be one no store had before.
    void ExpectNew(const SettingsStore& store) { EXPECT_TRUE(seen.insert(store.Revision()).second); }
};

// Every set or delete, one that wrote the same text or failed included, and every store opened
// again gives a revision never seen before; reads, views and flushes keep it.
TEST_F(SettingsRevision, EveryChangeAndEveryOpenedStoreHasARevisionOfItsOwn) {
    const std::vector<std::pair<const char*, std::function<std::unique_ptr<SettingsStore>()>>> stores = {
        {"SQLite", [&] { return std::make_unique<Backends::Desktop::SqliteSettings>(folder.Path()); }},
        {"simulated", [&] { return std::make_unique<Backends::Sim::SimSettings>(disk); }},
        // With only the hooks every backend must have, so the view comes from the base class.
        {"plain",
         [] {
             auto store = std::make_unique<Backends::Sim::SimSettings>();
             store->ViewThroughReads();
             return store;
         }},
    };
    for (const auto& [name, open] : stores) {
        SCOPED_TRACE(name);
        for (int reopen = 0; reopen < 2; ++reopen) {
            auto store = open();
            ExpectNew(*store);
            const std::uint64_t opened = store->Revision();
            store->GetString("k");
            store->HasKey("k");
            store->ViewString("k");
            store->Flush();
            EXPECT_EQ(store->Revision(), opened);
            store->SetString("k", "one");
            ExpectNew(*store);
            store->SetString("k", "one");
            ExpectNew(*store);
            EXPECT_EQ(store->ViewString("k"), std::optional<std::string_view>("one"));
            store->Flush();
            store->DeleteKey("absent");
            ExpectNew(*store);
            store->SetString("k", std::string(1 << 20, 'x'));
            ExpectNew(*store);
            EXPECT_EQ(store->ViewString("k")->size(), 1u << 20);
        }
    }
}

// A write that failed, before or after it changed memory, still moves the revision on.
TEST_F(SettingsRevision, AWriteThatFailedMovesTheRevisionOn) {
    Backends::Sim::SimSettings store(disk);
    const std::vector<std::pair<const char*, std::function<void()>>> failures = {
        {"a set refused", [&] { store.FailNextWrite(); }},
        {"a set that changed memory", [&] { store.FailNextWriteAfterChange(); }},
    };
    ExpectNew(store);
    for (const auto& [what, arm] : failures) {
        SCOPED_TRACE(what);
        arm();
        EXPECT_THROW(store.SetString("k", what), SettingsError);
        ExpectNew(store);
        arm();
        EXPECT_THROW(store.DeleteKey("k"), SettingsError);
        ExpectNew(store);
    }
    store.SetString("k", "v");
    store.FailNextFlush();
    const std::uint64_t before = store.Revision();
    EXPECT_THROW(store.Flush(), SettingsError);
    EXPECT_EQ(store.Revision(), before);
    EXPECT_EQ(store.ViewString("k"), std::optional<std::string_view>("v"));
    store.FailNextRead();
    EXPECT_THROW(store.ViewString("k"), SettingsError);
}

}  // namespace
