/*
 * Runs the SQLite settings store against real database files in temporary folders, to check what
 * survives reopening, what a refused flush leaves behind, and how damaged, locked or forbidden
 * files are met. Most tests follow one path: a store in an inner scope writes, flushes and is
 * closed, the file is then changed or held by other means, and a new store opens it. The simulated
 * engine's log tells an opening that went quietly from one that reported damage, so tests clear it
 * before the opening they judge.
 */
#include "backends/desktop/SqliteSettings.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "TempFolder.h"
#include "backends/sim/SimEngine.h"

using namespace CoinShell;

namespace {

using Backends::Desktop::SqliteSettings;
namespace fs = std::filesystem;

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    // Stream buffer iterators take the bytes unformatted, so whitespace and NULs survive; a file
    // that cannot be opened gives an empty string.
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteFile(const fs::path& path, const std::string& content) {
    // Old content is cut off, and the temporary stream closes at the end of the statement, so the
    // bytes are in the file before the caller opens it.
    std::ofstream(path, std::ios::binary) << content;
}

// Runs SQL on the database file directly, as another program would.
void RawSql(const fs::path& path, const char* sql) {
    sqlite3* db = nullptr;
    // A failed assertion here returns from this helper only; the calling test goes on.
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    char* error = nullptr;
    // Only an expectation, so that a failed statement still reaches the free and the close below.
    EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
    sqlite3_free(error);
    sqlite3_close(db);
}

struct SqliteSettingsTest : ::testing::Test {
    Backends::Sim::SimEngine sim;
    TempFolder folder;
    fs::path File() const { return folder.Path() / SqliteSettings::FILE_NAME; }
};

TEST_F(SqliteSettingsTest, FlushedValuesSurviveReopeningAndUnflushedOnesDoNot) {
    // Keys and values that would break if pasted into SQL or cut at a NUL. The NUL text needs its
    // length, 3 + 1 + 6 = 10, or it would end after "nul". An empty value must come back as
    // present and empty, not as missing.
    const std::map<std::string, std::string> values = {
        {"Config", R"({"json":"abc"})"},
        {"it's'; DROP TABLE settings; --", "value with ' and \" and ?1"},
        {"UserToken", std::string("nul\0inside", 10)},
        {"empty", ""},
        {"コイン", "日本語 ✓"},
        {"big", std::string(1 << 20, 'x')},
    };
    {
        SqliteSettings store(folder.Path());
        for (const auto& [key, value] : values) {
            store.SetString(key, value);
        }
        store.SetString("gone", "1");
        store.DeleteKey("gone");
        store.Flush();
        // Both changes come after the last flush and are dropped with the store. The delete shows
        // in memory at once, yet the loop below expects "Config" back from the disk.
        store.SetString("unflushed", "1");
        store.DeleteKey("Config");
        EXPECT_FALSE(store.HasKey("Config"));
    }
    SqliteSettings reopened(folder.Path());
    for (const auto& [key, value] : values) {
        EXPECT_EQ(reopened.GetString(key), value) << key;
    }
    EXPECT_FALSE(reopened.HasKey("gone"));
    EXPECT_FALSE(reopened.HasKey("unflushed"));
    EXPECT_EQ(reopened.GetString("missing", "fallback"), "fallback");
    EXPECT_FALSE(reopened.MovedAside());
    EXPECT_TRUE(sim.log.Entries().empty());
}

TEST_F(SqliteSettingsTest, DeletesAndOverwritesReachTheDisk) {
    {
        SqliteSettings store(folder.Path());
        store.SetString("a", "1");
        store.SetString("b", "1");
        store.Flush();
        // The first flush put both rows on disk, so this one has to replace a row and remove
        // another. The flush after it has nothing new to write and must neither throw nor undo
        // anything.
        store.SetString("a", "2");
        store.DeleteKey("b");
        store.Flush();
        store.Flush();
    }
    SqliteSettings reopened(folder.Path());
    EXPECT_EQ(reopened.GetString("a"), "2");
    EXPECT_FALSE(reopened.HasKey("b"));
}

TEST_F(SqliteSettingsTest, AFlushThatFailsWritesNothingAndIsRetried) {
    {
        SqliteSettings store(folder.Path());
        store.SetString("a", "old");
        store.Flush();
    }
    // Another program's trigger refuses one row in the middle of the transaction.
    RawSql(File(),
           "CREATE TRIGGER refuse BEFORE INSERT ON settings WHEN NEW.key = 'poison' "
           "BEGIN SELECT RAISE(ABORT, 'refused'); END;");
    {
        SqliteSettings store(folder.Path());
        store.SetString("a", "new");
        store.SetString("b", "new");
        store.SetString("poison", "x");
        store.SetString("z", "new");
        EXPECT_THROW(store.Flush(), Platform::SettingsError);
        {
            // A second store reads what is on disk, not the first one's memory, so it shows that
            // no row of the failed transaction stayed.
            SqliteSettings other(folder.Path());
            EXPECT_EQ(other.GetString("a"), "old");
            EXPECT_FALSE(other.HasKey("b"));
            EXPECT_FALSE(other.HasKey("z"));
        }
        // The trigger is still in place, so dropping the refused key is what lets the retry pass.
        // The other three are not set again: the store must still hold them as unwritten after the
        // failure.
        store.DeleteKey("poison");
        store.Flush();
    }
    SqliteSettings reopened(folder.Path());
    EXPECT_EQ(reopened.GetString("a"), "new");
    EXPECT_EQ(reopened.GetString("b"), "new");
    EXPECT_EQ(reopened.GetString("z"), "new");
    EXPECT_FALSE(reopened.HasKey("poison"));
}

TEST_F(SqliteSettingsTest, ADamagedDatabaseIsKeptAsideAndEmptySettingsStart) {
    struct Case {
        const char* name;
        void (*damage)(const fs::path& file);
    };
    const Case cases[] = {
        {"not a database", [](const fs::path& f) { WriteFile(f, std::string(5000, '#') + "not sqlite"); }},
        {"corrupt pages",
         [](const fs::path& f) {
             {
                 // A sound database comes first, and its store is closed before the bytes are read
                 // and altered. The value is long enough for the file to pass the two-page check
                 // below.
                 SqliteSettings store(f.parent_path());
                 store.SetString("Config", std::string(20000, 'c'));
                 store.Flush();
             }
             std::string bytes = ReadFile(f);
             // The second page, at the page size in the file's header (1 stands for 65536).
             ASSERT_GT(bytes.size(), 100u);
             // The size is stored high byte first: bytes 0x10 0x00 give 16 * 256 + 0 = 4096, while
             // 0x00 0x01 give 1.
             std::size_t page =
                 static_cast<unsigned char>(bytes[16]) * 256u + static_cast<unsigned char>(bytes[17]);
             page = page == 1 ? 65536 : page;
             ASSERT_GT(bytes.size(), 2 * page);
             // Page one, with the header, stays whole, so the file still looks like a database and
             // the damage shows only when later pages are read.
             bytes.replace(page, page, std::string(page, '\x5A'));
             WriteFile(f, bytes);
         }},
        {"another shape", [](const fs::path& f) { RawSql(f, "CREATE TABLE settings (id INTEGER);"); }},
        {"another program's database",
         [](const fs::path& f) { RawSql(f, "CREATE TABLE scores (n INTEGER);"); }},
        {"a folder in its place", [](const fs::path& f) { fs::create_directory(f); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder place;
        fs::path file = place.Path() / SqliteSettings::FILE_NAME;
        c.damage(file);
        bool wasFile = fs::is_regular_file(file);
        std::string before = wasFile ? ReadFile(file) : "";
        // Making the damage may itself open a store, so the log is emptied to leave only what the
        // opening below reports.
        sim.log.Clear();

        SqliteSettings store(place.Path());
        // Stops the test on a wrong count, since the next lines index the first entry.
        ASSERT_EQ(sim.log.Entries().size(), 1u);
        EXPECT_EQ(sim.log.Entries()[0].level, Platform::LogLevel::Error);
        ASSERT_TRUE(store.MovedAside());
        EXPECT_NE(sim.log.Entries()[0].text.find("kept as " + store.MovedAside()->string()),
                  std::string::npos);
        EXPECT_TRUE(fs::exists(*store.MovedAside()));
        if (wasFile) {
            // Compared inside a boolean so that a failure does not print the whole file.
            EXPECT_TRUE(ReadFile(*store.MovedAside()) == before) << "the damaged file changed";
        }
        EXPECT_FALSE(store.GetString("Config").has_value());

        // The original path must be usable again after the move, and the next opening must find
        // nothing to report.
        store.SetString("Config", R"({"json":"fresh"})");
        store.Flush();
        sim.log.Clear();
        SqliteSettings reopened(place.Path());
        EXPECT_EQ(reopened.GetString("Config"), R"({"json":"fresh"})");
        EXPECT_TRUE(sim.log.Entries().empty());
        EXPECT_FALSE(reopened.MovedAside());
    }
}

TEST_F(SqliteSettingsTest, ALockedDatabaseIsAnErrorAndIsNotMovedAside) {
    {
        SqliteSettings store(folder.Path());
        store.SetString("Config", "kept");
        store.Flush();
    }
    sqlite3* holder = nullptr;
    ASSERT_EQ(sqlite3_open(File().c_str(), &holder), SQLITE_OK);
    ASSERT_EQ(
        sqlite3_exec(holder, "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE;", nullptr, nullptr, nullptr),
        SQLITE_OK);
    // The short wait keeps the test quick while the other connection holds its lock.
    EXPECT_THROW(SqliteSettings(folder.Path(), std::chrono::milliseconds(50)), Platform::SettingsError);
    sqlite3_exec(holder, "COMMIT", nullptr, nullptr, nullptr);
    // In exclusive locking mode the commit alone keeps the file lock; closing the connection
    // releases it for the reopening below.
    sqlite3_close(holder);
    EXPECT_TRUE(sim.log.Entries().empty());
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.Path()), fs::directory_iterator()), 1)
        << "only the database itself";
    SqliteSettings reopened(folder.Path());
    EXPECT_EQ(reopened.GetString("Config"), "kept");
}

// A file or folder the user may not use is not damaged: it is reported as a permission error and
// left where it is. Root may use any file, so under root the check runs as the unprivileged "nobody".
TEST_F(SqliteSettingsTest, APermissionErrorIsReportedAndTheFileIsKept) {
    struct Case {
        const char* name;
        mode_t fileMode;
        mode_t folderMode;
    };
    // The temporary folder starts open to its owner only, so the wide modes let another user reach
    // the file and leave just the named restriction. In the last case the file is writable but
    // nothing can be created beside it.
    const Case cases[] = {
        {"unreadable file", 0000, 0777},
        {"read-only file", 0444, 0777},
        {"read-only folder", 0666, 0555},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder place;
        {
            SqliteSettings store(place.Path());
            store.SetString("Config", "kept");
            store.Flush();
        }
        const fs::path file = place.Path() / SqliteSettings::FILE_NAME;
        const std::string before = ReadFile(file);
        ASSERT_EQ(::chmod(file.c_str(), c.fileMode), 0);
        ASSERT_EQ(::chmod(place.Path().c_str(), c.folderMode), 0);
        sim.log.Clear();
        // The statement runs in a child process, so the test itself keeps its user. The group is
        // given up before the user, as it could not be changed afterwards. Exit codes tell the
        // outcomes apart: 0 as expected, 1 opened, 2 another error, 3 user not changed, 4
        // something logged.
        EXPECT_EXIT(
            {
                if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) {
                    std::fputs("cannot become nobody", stderr);
                    std::_Exit(3);
                }
                try {
                    SqliteSettings store(place.Path());
                    std::fputs("opened", stderr);
                    std::_Exit(1);
                } catch (const Platform::SettingsError& error) {
                    const std::string what = error.what();
                    if (what.find("cannot open: permission denied") == std::string::npos) {
                        std::fputs(what.c_str(), stderr);
                        std::_Exit(2);
                    }
                }
                std::_Exit(sim.log.Entries().empty() ? 0 : 4);
            },
            ::testing::ExitedWithCode(0), "");
        ::chmod(place.Path().c_str(), 0700);
        // Listing needs the folder's mode restored first, and reading the file below needs the
        // file's.
        EXPECT_EQ(std::distance(fs::directory_iterator(place.Path()), fs::directory_iterator()), 1)
            << "only the database itself";
        ::chmod(file.c_str(), 0600);
        EXPECT_TRUE(ReadFile(file) == before) << "the file changed";
    }
}

TEST_F(SqliteSettingsTest, AnEmptyFileIsANewDatabaseNotADamagedOne) {
    // SQLite takes a file of zero bytes as a database with no tables yet.
    WriteFile(File(), "");
    SqliteSettings store(folder.Path());
    EXPECT_FALSE(store.MovedAside());
    EXPECT_TRUE(sim.log.Entries().empty());
}

TEST_F(SqliteSettingsTest, AFolderThatCannotHoldADatabaseIsAnError) {
    // A regular file stands where a parent folder is needed, so the folder below it cannot be
    // made.
    WriteFile(folder.Path() / "file", "x");
    EXPECT_THROW(SqliteSettings(folder.Path() / "file" / "below"), Platform::SettingsError);
}

}  // namespace
