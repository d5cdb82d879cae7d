/*
 * Runs SqliteSettings on a disk that misbehaves and checks that the latest save survives, that
 * trouble is reported, and that the journal stays bounded. The first two tests tamper with real
 * files by deleting, replacing or linking them. The other two install a FaultyDisk, change its
 * quota or refuse database writes midway, and then lift the fault to see the store recover. The
 * disk is declared before the store in both, so that it is destroyed after the connection is
 * closed. Error lines are read from the log of the simulated engine.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "ChildProcess.h"
#include "FaultyDisk.h"
#include "TempFolder.h"
#include "backends/desktop/SqliteSettings.h"
#include "backends/sim/SimEngine.h"

using namespace CoinShell;

namespace {

using Backends::Desktop::SqliteSettings;
namespace fs = std::filesystem;

struct SettingsDegradedDiskTest : ::testing::Test {
    Backends::Sim::SimEngine sim;
    TempFolder folder;
    // Without a suffix this is the database itself; -wal and -shm name the journal and the shared
    // memory file that SQLite keeps beside it.
    fs::path File(const char* suffix = "") const {
        fs::path file = folder.Path() / SqliteSettings::FILE_NAME;
        file += suffix;
        return file;
    }
    std::string ErrorsLogged() const {
        std::string errors;
        for (const auto& entry : sim.log.Entries()) {
            if (entry.level == Platform::LogLevel::Error) {
                errors += entry.text + "\n";
            }
        }
        return errors;
    }
};

TEST_F(SettingsDegradedDiskTest, AFileDeletedOrReplacedWhileOpenIsWrittenAnewAndLogged) {
    enum class Fault { Delete, Replace };
    const struct {
        const char* suffix;
        Fault fault;
    } cases[] = {{"", Fault::Delete}, {"-wal", Fault::Delete}, {"-shm", Fault::Delete}, {"", Fault::Replace}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.suffix) + (c.fault == Fault::Delete ? " deleted" : " replaced"));
        // Each case starts from an empty folder, so no file of the previous one takes part.
        fs::remove_all(folder.Path());
        fs::create_directories(folder.Path());
        // The store meets the fault in a child process, where its log is also judged. The verdict
        // comes back as the returned status, 0 for success and 3 for a missing or repeated error
        // line.
        const int status = RunInChild([&] {
            SqliteSettings store(folder.Path());
            store.SetString("Config", "before");
            store.SetString("Other", "kept");
            store.Flush();
            if (c.fault == Fault::Delete) {
                fs::remove(File(c.suffix));
            } else {
                // A sync tool puts back an older copy of the file under the same name.
                std::ofstream(folder.Path() / "copy") << "not a database";
                // Renaming puts a different file under the name, while the store's open descriptor
                // still refers to the old one.
                fs::rename(folder.Path() / "copy", File(c.suffix));
            }
            store.SetString("Config", "after");
            store.Flush();
            // A second save after the fault shows that the store has settled on the new files and
            // does not report the same loss again.
            store.SetString("Config", "latest");
            store.Flush();
            const std::string errors = ErrorsLogged();
            // The message must name the very file that was tampered with, not just the database.
            const bool named =
                errors.find("The settings file " + File(c.suffix).string() +
                            " was deleted or replaced while the shell ran") != std::string::npos;
            // Once written anew, the next flushes find the files they opened.
            const bool once = errors.find("was deleted") == errors.rfind("was deleted");
            return named && once ? 0 : 3;
        });
        EXPECT_EQ(status, 0) << "the error line naming the file was not logged once";
        // Reopening reads what is on disk. The other key was not saved again after the fault, so
        // it has to be carried over into the new file.
        SqliteSettings reopened(folder.Path());
        EXPECT_EQ(reopened.GetString("Config"), "latest");
        EXPECT_EQ(reopened.GetString("Other"), "kept");
    }
}

TEST_F(SettingsDegradedDiskTest, ADanglingLinkAsTheSettingsFileIsRefusedAndNothingIsCreatedOutside) {
    TempFolder outside;
    for (const char* suffix : {"", "-wal"}) {
        SCOPED_TRACE(std::string("link: settings.sqlite3") + suffix);
        fs::remove_all(folder.Path());
        fs::create_directories(folder.Path());
        const fs::path target = outside.Path() / (std::string("elsewhere") + suffix);
        fs::create_symlink(target, File(suffix));
        // It does not matter whether the constructor or the flush refuses the link, as both are
        // inside the block.
        try {
            SqliteSettings store(folder.Path());
            store.SetString("Config", "x");
            store.Flush();
            ADD_FAILURE() << "the linked settings file was used";
        } catch (const Platform::SettingsError& error) {
            EXPECT_EQ(std::string(error.what()), "The settings database " + File(suffix).string() +
                                                     " cannot open: it is a symbolic link");
        }
        // Opening a dangling link with permission to create would make the file at its target,
        // outside the settings folder.
        EXPECT_FALSE(fs::exists(target));
        EXPECT_TRUE(fs::is_empty(outside.Path()));
    }
}

TEST_F(SettingsDegradedDiskTest, AFullDiskThatFreesUpTakesTheLatestSaveAndTheJournalStaysSmall) {
    FaultyDisk disk;
    // A small disk, which other files fill up for a while and then free again.
    constexpr long long DISK = 2 << 20;
    disk.quota = DISK;
    const std::string save(20000, 's');
    int failed = 0;
    {
        // Passing disk.calls lets the store see the free space of the simulated disk instead of
        // the real one.
        SqliteSettings store(folder.Path(), std::chrono::seconds(5),
                             SqliteSettings::DEFAULT_JOURNAL_LIMIT_BYTES, disk.calls);
        for (int n = 1; n <= 60; ++n) {
            const bool full = n >= 30 && n < 40;
            if (n == 30) {
                // With the quota at exactly what is used, no file can grow, though bytes inside
                // existing files can still be overwritten. Saves 30 to 39 must therefore fail, and
                // from 40 on the room is back.
                disk.quota = disk.Used();
            } else if (n == 40) {
                disk.quota = DISK;
            }
            store.SetString("Config", std::to_string(n) + save);
            try {
                store.Flush();
                EXPECT_FALSE(full) << "save " << n << " was stored on a full disk";
            } catch (const Platform::SettingsError&) {
                ++failed;
                EXPECT_TRUE(full) << "save " << n << " was not stored with " << (disk.quota - disk.Used())
                                  << " bytes free; the journal holds " << disk.SizeOf(File("-wal").string());
            }
            // Half the disk is 1048576 bytes. The 60 saves of about 20000 bytes add up to more
            // than that, so the journal has to be reused or cut back along the way.
            EXPECT_LE(disk.SizeOf(File("-wal").string()), DISK / 2) << "after save " << n;
        }
    }
    EXPECT_GT(failed, 0) << "the disk never filled: the test shows nothing";
    // Lifts the limit so that reopening checks the stored data and not the quota.
    disk.quota = 0;
    SqliteSettings reopened(folder.Path());
    EXPECT_EQ(reopened.GetString("Config"), "60" + save);
}

TEST_F(SettingsDegradedDiskTest, AnUnwritableDatabaseIsOneErrorThenCountedAndTheJournalIsBounded) {
    FaultyDisk disk;
    constexpr std::uint64_t LIMIT = 8 << 20;
    SqliteSettings store(folder.Path(), std::chrono::seconds(5), LIMIT);
    store.SetString("Config", "first");
    store.Flush();
    // A checkpoint copies the journal into the database, so from here on it fails, while flushes
    // can still append to the journal.
    disk.refuseDatabaseWrites = true;
    const std::string save(300000, 'v');
    int flushed = 0;
    int refused = 0;
    std::string refusal;
    // 80 saves of 300000 bytes are about 24 million, almost three times the limit of 8388608, so
    // the limit is certain to be reached.
    for (int n = 0; n < 80; ++n) {
        store.SetString("Config", std::to_string(n) + save);
        try {
            store.Flush();
            ++flushed;
        } catch (const Platform::SettingsError& error) {
            ++refused;
            refusal = error.what();
        }
    }
    const long long journal = disk.SizeOf(File("-wal").string());
    // The 2 MiB on top leave room for the journal to pass the limit before flushes are refused.
    EXPECT_LE(journal, static_cast<long long>(LIMIT + (2 << 20))) << "the journal grew without bound";
    EXPECT_GT(flushed, 0);
    EXPECT_GT(refused, 0) << "no flush failed although nothing reached the database";
    EXPECT_NE(refusal.find("over its limit of 8 MiB"), std::string::npos) << refusal;
    const std::string errors = ErrorsLogged();
    EXPECT_NE(errors.find("The settings journal " + File("-wal").string() + " could not be checkpointed"),
              std::string::npos)
        << errors;
    // The first and the last match are at the same place, so the text occurs once; the check
    // before this one rules out that it is missing.
    EXPECT_EQ(errors.find("could not be checkpointed"), errors.rfind("could not be checkpointed"))
        << "a checkpoint failure is logged once, then counted";

    // Writable again: the journal is checkpointed and the latest save is stored.
    disk.refuseDatabaseWrites = false;
    store.SetString("Config", "recovered");
    store.Flush();
    // The summary is looked for in entries of every level, since recovery need not be logged as an
    // error.
    bool told = false;
    for (const auto& entry : sim.log.Entries()) {
        told = told || entry.text.find("failed flushes") != std::string::npos;
    }
    EXPECT_TRUE(told) << "the flush that gets through again is not logged";
}

}  // namespace
