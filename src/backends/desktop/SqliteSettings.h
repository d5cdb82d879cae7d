#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "backends/desktop/SystemCalls.h"
#include "engine/Lifetime.h"
#include "platform/Result.h"
#include "platform/SettingsStore.h"

struct sqlite3;
struct sqlite3_stmt;

namespace CoinShell::Backends::Desktop {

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
// that this user may not read or write ("cannot open: permission denied"); it is kept where it is, and
// so is a settings file that is a symbolic link ("cannot open: it is a symbolic link"), which would
// put the database wherever the link points.
//
// A degraded machine: before each flush the database and its journal files are compared with the
// files that were opened (device and inode), and a file deleted or replaced meanwhile is logged and
// the current settings are written to a new database at the same path. The journal is checkpointed
// into the database once it holds a few MiB and kept at that size, or after every flush and
// truncated while the disk has little room left; a failed flush checkpoints and truncates it too, so
// a full disk that frees up again takes the next flush. A checkpoint that fails is
// one error line and then counted; once the journal holds more than journalLimitBytes that could not
// be checkpointed, a flush fails like any other instead of growing it further.
//
// With CheckpointLater, the checkpoint of a journal past a few MiB is not made before the flush
// returns but handed to later, so that whoever waits for the flush (a page's next request) is
// answered first: the flush is durable once its commit has synced the journal, and a crash before
// the checkpoint loses nothing (the journal is read back when the database opens). A checkpoint still
// due when the next flush starts is made first.
class SqliteSettings : public Platform::SettingsStore, public virtual Engine::Lifetime {
public:
    static constexpr const char* FILE_NAME = "settings.sqlite3";
    static constexpr std::uint64_t DEFAULT_JOURNAL_LIMIT_BYTES = std::uint64_t{64} << 20;
    // Runs work on this store's thread once what is waiting there now has run.
    using Later = std::function<void(std::function<void()>)>;

    explicit SqliteSettings(const std::filesystem::path& folder,
                            std::chrono::milliseconds busyTimeout = std::chrono::seconds(5),
                            std::uint64_t journalLimitBytes = DEFAULT_JOURNAL_LIMIT_BYTES,
                            SystemCalls& calls = SystemCalls::Real());
    ~SqliteSettings() override;
    SqliteSettings(const SqliteSettings&) = delete;
    SqliteSettings& operator=(const SqliteSettings&) = delete;

    const std::filesystem::path& DatabasePath() const { return path_; }
    // The checkpoints that follow commits are made through later from now on.
    void CheckpointLater(Later later) { later_ = std::move(later); }
    // Where a damaged database was moved when this store opened, if it found one.
    const std::optional<std::filesystem::path>& MovedAside() const { return movedAside_; }

protected:
    std::optional<std::string> ReadImpl(const std::string& key) override;
    void WriteImpl(const std::string& key, std::string value) override;
    void DeleteImpl(const std::string& key) override;
    void FlushImpl() override;
    std::optional<std::string_view> ViewImpl(const std::string& key) override;

private:
    // The device and inode of a file, or none when it is not there.
    struct Identity {
        dev_t device = 0;
        ino_t inode = 0;
        bool operator==(const Identity&) const = default;
    };
    // Opens the file and loads it; on failure closes everything and returns the reason, with
    // SQLite's result code.
    Platform::Result<void> TryOpen();
    // TryOpen, moving a damaged file aside and starting afresh; raises SettingsError as the
    // constructor documents.
    void OpenOrStartAfresh();
    // The database or a journal file that is no longer the one opened, if one is.
    std::optional<std::filesystem::path> ChangedFile() const;
    void RememberFiles();
    // Opens the database at the same path again, keeping the settings in memory, which the next
    // transaction writes whole.
    void Reopen();
    // Checkpoints the journal into the database; false when not all of it could be.
    bool Checkpoint(int mode);
    // Hands the checkpoint of a journal past its size to later_, once until it has run.
    void ScheduleCheckpoint();
    // The scheduled checkpoint, unless it has been made since.
    void RunDueCheckpoint();
    std::uint64_t JournalBytes() const { return walFrames_ * pageBytes_; }
    // Whether the disk holding the database has little room left.
    bool LowOnSpace() const;
    static int OnWalCommit(void* self, sqlite3* db, const char* name, int frames);
    void Close();
    std::filesystem::path MoveAside();
    // Runs one statement over a key and, for an insert, its value; raises a SqliteFailure.
    void Step(sqlite3_stmt* stmt, const std::string& key, const std::string* value);

    std::filesystem::path path_;
    std::chrono::milliseconds busyTimeout_;
    std::uint64_t journalLimitBytes_;
    SystemCalls& calls_;
    std::uint64_t pageBytes_ = 4096;
    std::uint64_t walFrames_ = 0;
    // Checkpoints failed since the last one that succeeded; the first is logged.
    std::uint64_t checkpointFailures_ = 0;
    // Flushes failed since the last one that succeeded.
    std::uint64_t flushFailures_ = 0;
    // The database, "-wal" and "-shm" as they were opened.
    std::optional<Identity> files_[3];
    // Every value is written at the next flush: the database is a new one.
    bool rewriteAll_ = false;
    std::optional<std::filesystem::path> movedAside_;
    Later later_;
    bool checkpointDue_ = false;
    sqlite3* db_ = nullptr;
    sqlite3_stmt* insert_ = nullptr;
    sqlite3_stmt* remove_ = nullptr;
    std::unordered_map<std::string, std::string> values_;
    // Keys changed since the last flush: true to store the key's value in values_, false for a delete.
    // The value itself is not copied again: a page's save can be megabytes.
    std::map<std::string, bool> pending_;
};

}  // namespace CoinShell::Backends::Desktop
