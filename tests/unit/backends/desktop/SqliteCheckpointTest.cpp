#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "FaultyDisk.h"
#include "TempFolder.h"
#include "backends/desktop/SqliteSettings.h"
#include "backends/sim/SimEngine.h"

using namespace CoinShell;

namespace {

using Backends::Desktop::SqliteSettings;
namespace fs = std::filesystem;

// Past the journal's few MiB, so that its commit is followed by a checkpoint.
const std::string LARGE(6 << 20, 's');

struct SqliteCheckpointTest : ::testing::Test {
    Backends::Sim::SimEngine sim;
    TempFolder folder;
    // What the stores handed to later, not yet run.
    std::vector<std::function<void()>> later;

    fs::path File(const char* suffix = "") const {
        fs::path file = folder.Path() / SqliteSettings::FILE_NAME;
        file += suffix;
        return file;
    }
    long long SizeOf(const char* suffix = "") const {
        std::error_code ec;
        const auto size = fs::file_size(File(suffix), ec);
        return ec ? 0 : static_cast<long long>(size);
    }
    void Defer(SqliteSettings& store) {
        store.CheckpointLater([this](std::function<void()> work) { later.push_back(std::move(work)); });
    }
    void RunLater() {
        auto due = std::move(later);
        later.clear();
        for (auto& work : due) {
            work();
        }
    }
};

TEST_F(SqliteCheckpointTest, TheCheckpointOfALargeSaveComesAfterTheFlushAndTheJournalStillShrinks) {
    SqliteSettings store(folder.Path());
    Defer(store);
    store.SetString("Config", "1" + LARGE);
    store.Flush();
    ASSERT_EQ(later.size(), 1u) << "the checkpoint was not handed to later";
    EXPECT_LT(SizeOf(), 1 << 20) << "the save was copied into the database before the flush returned";
    EXPECT_GE(SizeOf("-wal"), static_cast<long long>(LARGE.size()));
    RunLater();
    EXPECT_GE(SizeOf(), static_cast<long long>(LARGE.size())) << "the checkpoint did not copy the journal";
    // The commits after it start the checkpointed journal afresh and cut it back to its few MiB.
    for (const char* small : {"small", "smaller"}) {
        store.SetString("Config", small);
        store.Flush();
        RunLater();
    }
    EXPECT_LE(SizeOf("-wal"), 4 << 20);
    EXPECT_EQ(SqliteSettings(folder.Path()).GetString("Config"), "smaller");
}

TEST_F(SqliteCheckpointTest, ACheckpointStillDueIsMadeBeforeTheNextCommit) {
    // Two large saves with no idle moment between them: the second flush checkpoints the first save
    // before it writes its own, so the journal holds one save and not two.
    SqliteSettings store(folder.Path());
    Defer(store);
    store.SetString("Config", "1" + LARGE);
    store.Flush();
    store.SetString("Config", "2" + LARGE);
    store.Flush();
    EXPECT_GE(SizeOf(), static_cast<long long>(LARGE.size())) << "the first save was never checkpointed";
    EXPECT_LT(SizeOf("-wal"), static_cast<long long>(LARGE.size()) * 3 / 2);
    EXPECT_EQ(later.size(), 2u);
    RunLater();
    EXPECT_EQ(store.GetString("Config"), "2" + LARGE);
}

TEST_F(SqliteCheckpointTest, ALaterCheckpointOfAStoreThatIsGoneDoesNothing) {
    {
        SqliteSettings store(folder.Path());
        Defer(store);
        store.SetString("Config", "1" + LARGE);
        store.Flush();
    }
    ASSERT_EQ(later.size(), 1u);
    RunLater();
    EXPECT_EQ(SqliteSettings(folder.Path()).GetString("Config"), "1" + LARGE);
}

TEST_F(SqliteCheckpointTest, AShellEndedBeforeTheCheckpointLosesNothing) {
    const int status = RunInChild([this] {
        // Never closed: closing would checkpoint the journal.
        auto* store = new SqliteSettings(folder.Path());
        Defer(*store);
        store->SetString("Config", "1" + LARGE);
        store->Flush();
        // Ended here, with the checkpoint handed to later and never made.
        return later.size() == 1 ? 0 : 1;
    });
    ASSERT_EQ(status, 0);
    EXPECT_LT(SizeOf(), 1 << 20) << "the child checkpointed: the test shows nothing";
    EXPECT_EQ(SqliteSettings(folder.Path()).GetString("Config"), "1" + LARGE);
}

TEST_F(SqliteCheckpointTest, ALaterCheckpointThatFailsIsReported) {
    FaultyDisk disk;
    SqliteSettings store(folder.Path());
    Defer(store);
    store.SetString("Config", "first");
    store.Flush();
    disk.refuseDatabaseWrites = true;
    store.SetString("Config", "1" + LARGE);
    store.Flush();
    RunLater();
    bool reported = false;
    for (const auto& entry : sim.log.Entries()) {
        reported = reported || (entry.level == Platform::LogLevel::Error &&
                                entry.text.find("could not be checkpointed") != std::string::npos);
    }
    EXPECT_TRUE(reported) << "the failed checkpoint was not logged";
    disk.refuseDatabaseWrites = false;
    store.SetString("Config", "2" + LARGE);
    store.Flush();
    RunLater();
    EXPECT_GE(SizeOf(), static_cast<long long>(LARGE.size())) << "the journal was not checkpointed again";
}

}  // namespace
