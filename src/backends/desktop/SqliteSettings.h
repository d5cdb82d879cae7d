#pragma once

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/SettingsStore.h"

struct sqlite3;
struct sqlite3_stmt;

namespace Engine::Desktop {

// Stored settings in a SQLite database file. Every value is read into memory when the database
// opens; sets and deletes change memory only, and Flush commits every change since the last flush
// in one transaction (WAL journal, synchronous=FULL), so a crash leaves either the old or the new
// state on disk.
//
// A database that cannot be opened or read (corrupt, not a database, another format) is not fatal:
// one error line is logged, the damaged file is moved aside next to it (kept for inspection) and a
// fresh, empty database is started. A database that is only busy (locked by another process for
// longer than busyTimeout) or a folder that cannot hold a database at all raises SettingsError from
// the constructor instead: neither says anything about the file's content. So does a file or folder
// that this user may not read or write ("cannot open: permission denied"); it is kept where it is.
class SqliteSettings : public SettingsStore {
public:
    static constexpr const char* FILE_NAME = "settings.sqlite3";

    explicit SqliteSettings(const std::filesystem::path& folder,
                            std::chrono::milliseconds busyTimeout = std::chrono::seconds(5));
    ~SqliteSettings() override;
    SqliteSettings(const SqliteSettings&) = delete;
    SqliteSettings& operator=(const SqliteSettings&) = delete;

    const std::filesystem::path& DatabasePath() const { return path_; }
    // Where a damaged database was moved when this store opened, if it found one.
    const std::optional<std::filesystem::path>& MovedAside() const { return movedAside_; }

protected:
    std::optional<std::string> ReadImpl(const std::string& key) override;
    void WriteImpl(const std::string& key, const std::string& value) override;
    void DeleteImpl(const std::string& key) override;
    void FlushImpl() override;
    std::optional<std::string_view> ViewImpl(const std::string& key) override;

private:
    struct OpenFailure {
        std::string what;
        // Busy or out of memory: the file may well be sound.
        bool transient;
    };
    // Opens the file and loads it; on failure closes everything and returns the reason.
    std::optional<OpenFailure> TryOpen();
    void Close();
    std::filesystem::path MoveAside();
    // Runs one statement over a key and, for an insert, its value; raises a SqliteFailure.
    void Step(sqlite3_stmt* stmt, const std::string& key, const std::string* value);

    std::filesystem::path path_;
    std::chrono::milliseconds busyTimeout_;
    std::optional<std::filesystem::path> movedAside_;
    sqlite3* db_ = nullptr;
    sqlite3_stmt* insert_ = nullptr;
    sqlite3_stmt* remove_ = nullptr;
    std::unordered_map<std::string, std::string> values_;
    // Keys changed since the last flush: true to store the key's value in values_, false for a delete.
    // The value itself is not copied again: a page's save can be megabytes.
    std::map<std::string, bool> pending_;
};

}  // namespace Engine::Desktop
