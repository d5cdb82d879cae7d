#include "backends/desktop/SqliteSettings.h"

#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <system_error>
#include <utility>

#include "backends/desktop/SystemCalls.h"
#include "engine/Log.h"

namespace CoinShell::Backends::Desktop {

namespace {

constexpr const char* PAGE_SIZE_PRAGMA = "PRAGMA page_size=65536";
// How large the write-ahead log grows before a commit checkpoints it into the database.
constexpr long WAL_BYTES = 4L * 1024 * 1024;
// Below this much room on its disk the journal is checkpointed and truncated after every flush.
constexpr std::uint64_t LOW_SPACE_BYTES = std::uint64_t{2} * WAL_BYTES;

// A failed SQLite call, carrying SQLite's own message and result code.
struct SqliteFailure {
    std::string what;
    int code = SQLITE_ERROR;
};

// SQLite's result codes, named as SQLite names them.
class SqliteCategory : public std::error_category {
public:
    const char* name() const noexcept override { return "sqlite"; }
    std::string message(int code) const override { return sqlite3_errstr(code); }
};

std::error_code SqliteError(int rc) {
    static const SqliteCategory category;
    return {rc, category};
}

// Busy or out of memory: the file may well be sound.
bool IsTransient(int rc) {
    int primary = rc & 0xFF;
    return primary == SQLITE_BUSY || primary == SQLITE_LOCKED || primary == SQLITE_NOMEM ||
           primary == SQLITE_INTERRUPT;
}

void Check(sqlite3* db, int rc, const char* doing) {
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
        throw SqliteFailure{std::string(doing) + ": " + (db ? sqlite3_errmsg(db) : sqlite3_errstr(rc)), rc};
    }
}

void Exec(sqlite3* db, const char* sql) {
    Check(db, sqlite3_exec(db, sql, nullptr, nullptr, nullptr), sql);
}

// The single text a statement such as a pragma answers with.
std::string QueryText(sqlite3* db, const char* sql) {
    sqlite3_stmt* stmt = nullptr;
    Check(db, sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr), sql);
    int rc = sqlite3_step(stmt);
    std::string text;
    if (rc == SQLITE_ROW && sqlite3_column_text(stmt, 0)) {
        text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
    }
    sqlite3_finalize(stmt);
    Check(db, rc, sql);
    return text;
}

std::string Column(sqlite3_stmt* stmt, int column) {
    const auto* text = static_cast<const char*>(sqlite3_column_blob(stmt, column));
    return text ? std::string(text, static_cast<size_t>(sqlite3_column_bytes(stmt, column))) : std::string();
}

// True when this process may not use the file or folder in the given way (as opposed to its
// content being unusable). The journal sits beside the database, so its folder must be writable too.
bool IsDeniedToUs(const std::filesystem::path& path, int mode) {
    if (::access(path.c_str(), mode) == 0) {
        return false;
    }
    return errno == EACCES || errno == EPERM || errno == EROFS;
}

std::string Timestamp() {
    std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm utc{};
    gmtime_r(&now, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &utc);
    return text;
}

// Each flush lets the page cache go (FlushImpl), and SQLite would then allocate the next flush's first
// twenty pages (1.3 MiB of 64 KiB pages) as one block again, however few it needs: pages are taken
// one at a time instead. Only possible before SQLite's first use in the process; later it stays as it is.
void TakeCachePagesOneAtATime() {
    static const bool once = [] {
        sqlite3_config(SQLITE_CONFIG_PAGECACHE, nullptr, 0, 0);
        return true;
    }();
    static_cast<void>(once);
}

}  // namespace

SqliteSettings::SqliteSettings(const std::filesystem::path& folder, std::chrono::milliseconds busyTimeout,
                               std::uint64_t journalLimitBytes, SystemCalls& calls)
    : path_(folder / FILE_NAME),
      busyTimeout_(busyTimeout),
      journalLimitBytes_(journalLimitBytes),
      calls_(calls) {
    TakeCachePagesOneAtATime();
    OpenOrStartAfresh();
}

void SqliteSettings::OpenOrStartAfresh() {
    const std::filesystem::path folder = path_.parent_path();
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    // SQLite would create the database, or its journal, wherever a link points, outside the folder.
    for (const char* suffix : {"", "-wal", "-shm"}) {
        std::filesystem::path file = path_;
        file += suffix;
        if (std::filesystem::is_symlink(std::filesystem::symlink_status(file, ec))) {
            throw Platform::SettingsError("The settings database " + file.string() +
                                          " cannot open: it is a symbolic link");
        }
    }
    const auto opened = TryOpen();
    if (opened.Ok()) {
        return;
    }
    const Platform::Error& failure = opened.GetError();
    if (IsTransient(failure.code.value())) {
        throw Platform::SettingsError("The settings database " + path_.string() +
                                      " is not available: " + failure.text);
    }
    if (!std::filesystem::exists(std::filesystem::symlink_status(path_))) {
        throw Platform::SettingsError("Cannot create the settings database " + path_.string() + ": " +
                                      failure.text);
    }
    if (IsDeniedToUs(path_, R_OK | W_OK) || IsDeniedToUs(folder, W_OK | X_OK)) {
        // The content may be sound; only this user may not use it, so it stays where it is.
        throw Platform::SettingsError("The settings database " + path_.string() +
                                      " cannot open: permission denied");
    }
    movedAside_ = MoveAside();
    Engine::Log::Error("Stored settings could not be read (" + failure.text +
                       "); the damaged file was kept as " + movedAside_->string() +
                       " and empty settings were started.");
    if (const auto again = TryOpen(); again.IsError()) {
        throw Platform::SettingsError("Cannot create the settings database " + path_.string() + ": " +
                                      again.GetError().text);
    }
}

SqliteSettings::~SqliteSettings() {
    // A checkpoint handed to later and run from here on finds no store.
    EndLife();
    Close();
}

Platform::Result<void> SqliteSettings::TryOpen() {
    try {
        int rc = sqlite3_open_v2(path_.c_str(), &db_,
                                 SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOFOLLOW, nullptr);
        Check(db_, rc, "open");
        sqlite3_extended_result_codes(db_, 1);
        walFrames_ = 0;
        // SQLite falls back to reading a file it may not write; every later flush would then fail.
        if (sqlite3_db_readonly(db_, "main") == 1) {
            throw SqliteFailure{"the file is read-only", SQLITE_READONLY};
        }
        sqlite3_busy_timeout(db_, static_cast<int>(busyTimeout_.count()));
        // Everything is read and checked before anything is written, so a file that turns out to
        // be damaged or foreign is moved aside exactly as it was found.
        if (auto verdict = QueryText(db_, "PRAGMA quick_check"); verdict != "ok") {
            throw SqliteFailure{"integrity check: " + verdict, SQLITE_CORRUPT};
        }
        bool hasTable =
            QueryText(db_, "SELECT count(*) FROM sqlite_schema WHERE type = 'table' AND name = 'settings'") !=
            "0";
        if (!hasTable && QueryText(db_, "SELECT count(*) FROM sqlite_schema") != "0") {
            throw SqliteFailure{"the file holds another program's database", SQLITE_NOTADB};
        }
        if (hasTable) {
            sqlite3_stmt* all = nullptr;
            Check(db_, sqlite3_prepare_v2(db_, "SELECT key, value FROM settings", -1, &all, nullptr), "read");
            int step = 0;
            while ((step = sqlite3_step(all)) == SQLITE_ROW) {
                values_[Column(all, 0)] = Column(all, 1);
            }
            sqlite3_finalize(all);
            Check(db_, step, "read");
        }
        // A page saves its state as one text of up to megabytes: large pages keep such a value to a
        // short chain of log frames. The largest also keep a save of up to 16 KiB in the table's own
        // page (a record of a table without rowids spills over at about a quarter of a page), so such a
        // flush writes one frame, where a spilled one writes its overflow page and the database's
        // first page, whose list of free pages changes each time. Only a new database takes the size;
        // an existing one keeps its own.
        Exec(db_, PAGE_SIZE_PRAGMA);
        // A new database is built unsynced and made durable once at the end, below: each of its
        // steps synced on its own (the journal mode's header, the table) cost a launch in a fresh
        // data folder seven syncs of its files and folder before the window could open.
        const bool fresh = !hasTable;
        if (fresh) {
            Exec(db_, "PRAGMA synchronous=OFF");
        }
        // WAL makes each commit an append of checksummed frames, so a torn write is ignored on the
        // next open; FULL syncs the log at every commit, so a flush that returned survives power loss.
        if (QueryText(db_, "PRAGMA journal_mode=WAL") != "wal") {
            throw SqliteFailure{"the database refused the WAL journal"};
        }
        if (!fresh) {
            Exec(db_, "PRAGMA synchronous=FULL");
        }
        // A log that keeps growing makes every sync also commit the file system's own journal; one
        // checkpointed at a few MiB is rewritten in place instead, and kept at that size, so a small
        // disk is not taken by a log of frames already in the database. The checkpoints are made
        // here, after each commit, rather than by SQLite, which would keep their failures to itself.
        pageBytes_ = static_cast<std::uint64_t>(
            std::max(512L, std::strtol(QueryText(db_, "PRAGMA page_size").c_str(), nullptr, 10)));
        const std::string sizeLimit = "PRAGMA journal_size_limit=" + std::to_string(WAL_BYTES);
        QueryText(db_, sizeLimit.c_str());
        sqlite3_wal_hook(db_, &SqliteSettings::OnWalCommit, this);
        Exec(db_,
             "CREATE TABLE IF NOT EXISTS settings (key TEXT PRIMARY KEY NOT NULL, value TEXT NOT NULL) "
             "WITHOUT ROWID");
        if (fresh) {
            // The new file must be on disk before a commit relies on it: SQLite drops the log of an
            // empty database file, saves and all. A full checkpoint syncs the log (and, as the log's
            // first sync, its folder), copies it into the database, syncs that, and empties the log.
            Exec(db_, "PRAGMA synchronous=FULL");
            int logged = -1;
            int done = -1;
            const int written =
                sqlite3_wal_checkpoint_v2(db_, "main", SQLITE_CHECKPOINT_TRUNCATE, &logged, &done);
            Check(db_, written, "write the new database");
            // Only another connection reading keeps a checkpoint from copying the whole log.
            if (done < logged) {
                Check(nullptr, SQLITE_BUSY, "write the new database");
            }
            walFrames_ = 0;
        }
        Check(db_,
              sqlite3_prepare_v2(db_, "INSERT INTO settings (key, value) VALUES (?1, ?2)", -1, &insert_,
                                 nullptr),
              "prepare");
        Check(db_, sqlite3_prepare_v2(db_, "DELETE FROM settings WHERE key = ?1", -1, &remove_, nullptr),
              "prepare");
        RememberFiles();
        return {};
    } catch (const SqliteFailure& failure) {
        Close();
        values_.clear();
        return Platform::Error{SqliteError(failure.code), failure.what};
    }
}

void SqliteSettings::Close() {
    sqlite3_finalize(insert_);
    sqlite3_finalize(remove_);
    insert_ = remove_ = nullptr;
    if (db_) {
        sqlite3_close_v2(db_);
        db_ = nullptr;
    }
}

std::filesystem::path SqliteSettings::MoveAside() {
    std::string base = path_.string() + ".damaged-" + Timestamp();
    std::filesystem::path aside = base;
    for (int n = 1; std::filesystem::exists(std::filesystem::symlink_status(aside)); ++n) {
        aside = base + "-" + std::to_string(n);
    }
    std::error_code ec;
    std::filesystem::rename(path_, aside, ec);
    if (ec) {
        throw Platform::SettingsError("Cannot move the damaged settings database aside: " + ec.message());
    }
    // The journal files belong to the damaged database; left in place they would be read as the
    // fresh database's journal.
    for (const char* suffix : {"-wal", "-shm"}) {
        std::filesystem::path from = path_, to = aside;
        from += suffix;
        to += suffix;
        if (std::filesystem::exists(std::filesystem::symlink_status(from))) {
            std::filesystem::rename(from, to, ec);
            if (ec) {
                std::filesystem::remove(from, ec);
            }
        }
    }
    return aside;
}

std::optional<std::string> SqliteSettings::ReadImpl(const std::string& key) {
    auto it = values_.find(key);
    if (it == values_.end()) {
        return std::nullopt;
    }
    return it->second;
}

std::optional<std::string_view> SqliteSettings::ViewImpl(const std::string& key) {
    auto it = values_.find(key);
    if (it == values_.end()) {
        return std::nullopt;
    }
    return it->second;
}

void SqliteSettings::WriteImpl(const std::string& key, std::string value) {
    values_[key] = std::move(value);
    pending_[key] = true;
}

void SqliteSettings::DeleteImpl(const std::string& key) {
    values_.erase(key);
    pending_[key] = false;
}

void SqliteSettings::Step(sqlite3_stmt* stmt, const std::string& key, const std::string* value) {
    sqlite3_reset(stmt);
    Check(db_, sqlite3_bind_text(stmt, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC), "bind");
    if (value) {
        Check(db_, sqlite3_bind_text(stmt, 2, value->data(), static_cast<int>(value->size()), SQLITE_STATIC),
              "bind");
    }
    int rc = sqlite3_step(stmt);
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    Check(db_, rc, "store");
}

int SqliteSettings::OnWalCommit(void* self, sqlite3*, const char*, int frames) {
    static_cast<SqliteSettings*>(self)->walFrames_ = static_cast<std::uint64_t>(std::max(frames, 0));
    return SQLITE_OK;
}

void SqliteSettings::RememberFiles() {
    int i = 0;
    for (const char* suffix : {"", "-wal", "-shm"}) {
        std::string file = path_.string() + suffix;
        struct stat info {};
        files_[i++] = calls_.Stat(file.c_str(), &info) == 0
                          ? std::optional(Identity{info.st_dev, info.st_ino})
                          : std::nullopt;
    }
}

std::optional<std::filesystem::path> SqliteSettings::ChangedFile() const {
    int i = 0;
    for (const char* suffix : {"", "-wal", "-shm"}) {
        const auto& opened = files_[i++];
        if (!opened) {
            continue;
        }
        std::string file = path_.string() + suffix;
        struct stat info {};
        if (calls_.Stat(file.c_str(), &info) != 0 || Identity{info.st_dev, info.st_ino} != *opened) {
            return file;
        }
    }
    return std::nullopt;
}

void SqliteSettings::Reopen() {
    auto kept = std::move(values_);
    // Closing checkpoints what the journal holds into whichever database file the connection has,
    // and removes the journal files by name; the settings in memory are written whole anyway.
    Close();
    values_.clear();
    try {
        OpenOrStartAfresh();
    } catch (...) {
        values_ = std::move(kept);
        rewriteAll_ = true;
        throw;
    }
    values_ = std::move(kept);
    rewriteAll_ = true;
}

bool SqliteSettings::LowOnSpace() const {
    struct statvfs info {};
    if (calls_.Statvfs(path_.parent_path().c_str(), &info) != 0) {
        return false;
    }
    return static_cast<std::uint64_t>(info.f_bavail) * info.f_frsize < LOW_SPACE_BYTES;
}

bool SqliteSettings::Checkpoint(int mode) {
    int logged = -1;
    int done = -1;
    const int rc = sqlite3_wal_checkpoint_v2(db_, "main", mode, &logged, &done);
    if (rc == SQLITE_OK && done >= logged) {
        if (checkpointFailures_ > 0) {
            Engine::Log::Info("The settings journal was checkpointed into " + path_.string() +
                              " again after " + std::to_string(checkpointFailures_) + " failed checkpoints");
            checkpointFailures_ = 0;
        }
        walFrames_ = 0;
        return true;
    }
    // Busy is another connection reading: the next checkpoint gets it.
    if ((rc & 0xFF) != SQLITE_BUSY && rc != SQLITE_OK && checkpointFailures_++ == 0) {
        Engine::Log::Error("The settings journal " + path_.string() +
                           "-wal could not be checkpointed into the database (" + sqlite3_errmsg(db_) +
                           "); it grows until it can be, up to " + std::to_string(journalLimitBytes_ >> 20) +
                           " MiB, after which flushes fail. Further failed checkpoints are counted.");
    }
    return false;
}

void SqliteSettings::ScheduleCheckpoint() {
    if (checkpointDue_) {
        return;
    }
    checkpointDue_ = true;
    later_([self = Engine::WeakRef<SqliteSettings>(this)] {
        if (SqliteSettings* store = self.Get()) {
            store->RunDueCheckpoint();
        }
    });
}

void SqliteSettings::RunDueCheckpoint() {
    if (!checkpointDue_) {
        return;
    }
    checkpointDue_ = false;
    if (db_ && JournalBytes() >= static_cast<std::uint64_t>(WAL_BYTES)) {
        Checkpoint(SQLITE_CHECKPOINT_PASSIVE);
    }
}

void SqliteSettings::FlushImpl() {
    if (pending_.empty() && !rewriteAll_) {
        return;
    }
    try {
        if (!db_) {
            Reopen();
        } else if (auto changed = ChangedFile()) {
            Engine::Log::Error(
                "The settings file " + changed->string() +
                " was deleted or replaced while the shell ran; the current settings are written to a "
                "new database at " +
                path_.string());
            Reopen();
        }
    } catch (const Platform::SettingsError& error) {
        ++flushFailures_;
        throw Platform::SettingsError(std::string("Settings flush failed: ") + error.what());
    }
    try {
        // Before this commit, as it would have been made right after the last one.
        RunDueCheckpoint();
        if (JournalBytes() > journalLimitBytes_ && !Checkpoint(SQLITE_CHECKPOINT_PASSIVE)) {
            throw SqliteFailure{"the journal " + path_.string() + "-wal holds " +
                                std::to_string(JournalBytes() >> 20) +
                                " MiB that could not be checkpointed into the database, over its limit of " +
                                std::to_string(journalLimitBytes_ >> 20) + " MiB"};
        }
        Exec(db_, "BEGIN IMMEDIATE");
        try {
            if (rewriteAll_) {
                Exec(db_, "DELETE FROM settings");
            }
            auto store = [this](const std::string& key, const std::string* value) {
                if (key.size() > INT_MAX || (value && value->size() > INT_MAX)) {
                    throw SqliteFailure{"a key or value is larger than SQLite can store"};
                }
                // The old row goes before the new one is inserted: an update in place builds the new
                // record beside the old one read back, which for a save of megabytes doubles what
                // SQLite holds during the flush. Both are in the one transaction.
                Step(remove_, key, nullptr);
                if (value) {
                    Step(insert_, key, value);
                }
            };
            if (rewriteAll_) {
                for (const auto& [key, value] : values_) {
                    store(key, &value);
                }
            } else {
                for (const auto& [key, stored] : pending_) {
                    store(key, stored ? &values_.at(key) : nullptr);
                }
            }
            Exec(db_, "COMMIT");
            // The page cache would otherwise keep the pages of the largest value flushed so far for as
            // long as the process runs; the next flush reads the few it needs back from the file.
            sqlite3_db_release_memory(db_);
        } catch (const SqliteFailure&) {
            sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
            throw;
        }
    } catch (const SqliteFailure& failure) {
        ++flushFailures_;
        // A full disk: the journal keeps the space its frames took, committed or not, so a disk that
        // frees up again would lose the room to it before the next flush. Checkpointed and
        // truncated, the next flush starts it afresh. The changes stay pending for that flush.
        Checkpoint(SQLITE_CHECKPOINT_TRUNCATE);
        throw Platform::SettingsError("Settings flush failed: " + failure.what);
    }
    pending_.clear();
    rewriteAll_ = false;
    if (!files_[1] || !files_[2]) {
        RememberFiles();
    }
    if (flushFailures_ > 0) {
        Engine::Log::Info("Stored settings flushed to " + path_.string() + " after " +
                          std::to_string(flushFailures_) + " failed flushes");
        flushFailures_ = 0;
    }
    if (JournalBytes() >= static_cast<std::uint64_t>(WAL_BYTES)) {
        // The commit has synced the journal: the flush is durable without the checkpoint, which
        // copies the frames into the database and syncs that, so the caller may answer first.
        if (later_) {
            ScheduleCheckpoint();
        } else {
            Checkpoint(SQLITE_CHECKPOINT_PASSIVE);
        }
    } else if (LowOnSpace()) {
        // A journal that is only reused, never shrunk, would hold the space of its largest flush, and
        // a checkpoint needs room in the database: on a nearly full disk both are kept small.
        Checkpoint(SQLITE_CHECKPOINT_TRUNCATE);
    }
}

}  // namespace CoinShell::Backends::Desktop
