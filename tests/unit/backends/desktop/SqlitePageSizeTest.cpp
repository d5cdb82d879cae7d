#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>

#include "TempFolder.h"
#include "backends/desktop/SqliteSettings.h"

using namespace CoinShell;

namespace {

using Backends::Desktop::SqliteSettings;

std::string Pragma(const std::filesystem::path& file, const std::string& name) {
    sqlite3* db = nullptr;
    std::string text;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db, ("PRAGMA " + name).c_str(), -1, &stmt, nullptr) == SQLITE_OK &&
            sqlite3_step(stmt) == SQLITE_ROW) {
            text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
        }
        sqlite3_finalize(stmt);
    }
    sqlite3_close(db);
    return text;
}

// Large pages keep a save of megabytes to a short chain and one of kilobytes in a single page; a
// database made before keeps its pages and values.
TEST(SqlitePageSize, ANewDatabaseTakesLargePagesAndAnOlderOneKeepsItsOwn) {
    TempFolder fresh;
    {
        SqliteSettings store(fresh.Path());
        store.SetString("Config", std::string(300000, 'v'));
        store.Flush();
    }
    EXPECT_EQ(Pragma(fresh.Path() / SqliteSettings::FILE_NAME, "page_size"), "65536");

    // A save of 12 KiB, flushed again and again, stays in the table's one page beside the schema's:
    // no overflow page is written, freed and taken anew at each flush.
    TempFolder kilobytes;
    {
        SqliteSettings store(kilobytes.Path());
        for (char c : {'a', 'b', 'c'}) {
            store.SetString("Config", std::string(12 * 1024, c));
            store.Flush();
        }
    }
    EXPECT_EQ(Pragma(kilobytes.Path() / SqliteSettings::FILE_NAME, "page_count"), "2");

    TempFolder older;
    const auto file = older.Path() / SqliteSettings::FILE_NAME;
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db,
                           "PRAGMA page_size=4096; PRAGMA journal_mode=WAL; CREATE TABLE settings (key TEXT "
                           "PRIMARY KEY NOT NULL, value TEXT NOT NULL) WITHOUT ROWID; INSERT INTO settings "
                           "VALUES ('Config', 'kept');",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
    {
        SqliteSettings store(older.Path());
        EXPECT_EQ(store.GetString("Config"), "kept");
        store.SetString("Config", std::string(300000, 'w'));
        store.Flush();
    }
    EXPECT_EQ(Pragma(file, "page_size"), "4096");
    SqliteSettings reopened(older.Path());
    EXPECT_EQ(reopened.GetString("Config"), std::string(300000, 'w'));
}

}  // namespace
