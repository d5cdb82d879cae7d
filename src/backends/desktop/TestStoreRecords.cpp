/*
 * Keeps test purchases as rows of one SQLite table, whose two columns, confirmed and approve_at,
 * carry a purchase's state. A row with approve_at set is listed by Deferred; Approve clears the
 * column, which moves the row to Open, and Confirm then sets confirmed, after which neither list
 * returns it. Rows are not deleted. Below the public methods a failure travels as a
 * TestStoreError, and Answered turns it into an error result at the boundary. Statements are local
 * to one call, so they are finalized before the destructor closes the connection.
 */
#include "backends/desktop/TestStoreRecords.h"

#include <sqlite3.h>

#include <boost/json.hpp>
#include <chrono>
#include <random>
#include <stdexcept>
#include <system_error>

namespace CoinShell::Backends::Desktop {

namespace {

// A step the database could not do. It ends the step within this unit, which answers its text as an
// error.
class TestStoreError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The result of work that may raise a TestStoreError.
template <typename Work>
auto Answered(Work&& work) -> Platform::Result<decltype(work())> {
    // Only a TestStoreError becomes an error result; another exception, such as std::bad_alloc,
    // passes through to the caller.
    try {
        return work();
    } catch (const TestStoreError& error) {
        return Platform::Error{std::make_error_code(std::errc::io_error), error.what()};
    }
}

// Owns one prepared statement.
class Statement {
public:
    Statement(sqlite3* db, const char* sql) : db_(db) {
        // A constructor that throws gets no destructor call, but SQLite leaves the statement null
        // when preparing fails, so nothing leaks.
        if (sqlite3_prepare_v2(db, sql, -1, &statement_, nullptr) != SQLITE_OK) {
            throw TestStoreError(std::string("test store: ") + sqlite3_errmsg(db));
        }
    }
    ~Statement() { sqlite3_finalize(statement_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    Statement& Bind(int index, const std::string& text) {
        // SQLITE_TRANSIENT makes SQLite copy the text, so the string need not outlive this call.
        // Parameter indexes count from 1, whereas the columns read below count from 0.
        sqlite3_bind_text(statement_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
        return *this;
    }
    Statement& Bind(int index, sqlite3_int64 value) {
        sqlite3_bind_int64(statement_, index, value);
        return *this;
    }
    // True while a row is ready; throws on an error.
    bool Step() {
        // An INSERT or UPDATE yields no row, so its successful step returns false; those callers
        // read sqlite3_changes to learn whether a row was affected.
        const int result = sqlite3_step(statement_);
        if (result == SQLITE_ROW) {
            return true;
        }
        if (result != SQLITE_DONE) {
            throw TestStoreError(std::string("test store: ") + sqlite3_errmsg(db_));
        }
        return false;
    }
    Statement& BindNull(int index) {
        sqlite3_bind_null(statement_, index);
        return *this;
    }
    sqlite3_int64 Integer(int column) const { return sqlite3_column_int64(statement_, column); }
    std::string Text(int column) const {
        // The text is fetched before its size because fetching may convert the value, and the size
        // must be that of the converted form. The pointer lasts only until the next step, hence
        // the copy; NULL becomes an empty string.
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement_, column));
        return text ? std::string(text, static_cast<size_t>(sqlite3_column_bytes(statement_, column))) : "";
    }

private:
    sqlite3* db_;
    sqlite3_stmt* statement_ = nullptr;
};

std::string NewTransactionId() {
    std::random_device entropy;
    static constexpr char HEX[] = "0123456789abcdef";
    std::string id = "T";
    for (int i = 0; i < 24; ++i) {
        // The mask keeps four random bits, an index from 0 to 15: 0x2b gives 11, which is 'b'. The
        // 24 digits hold 96 bits.
        id.push_back(HEX[entropy() & 15u]);
    }
    return id;
}

std::string Receipt(const std::string& transactionId, const std::string& productId, sqlite3_int64 millis) {
    boost::json::object receipt;
    receipt["store"] = "coin-shell test store";
    receipt["transactionId"] = transactionId;
    receipt["productId"] = productId;
    receipt["purchaseTimeMillis"] = millis;
    return boost::json::serialize(receipt);
}

}  // namespace

Platform::Result<std::unique_ptr<TestStoreRecords>> TestStoreRecords::OpenIn(
    const std::filesystem::path& folder) {
    return Answered([&] {
        // The constructor is private, which rules out std::make_unique. If opening throws, the
        // pointer destroys the object, whose db_ is null by then, and closing null does nothing.
        std::unique_ptr<TestStoreRecords> records(new TestStoreRecords());
        records->OpenDatabase(folder);
        return records;
    });
}

void TestStoreRecords::OpenDatabase(const std::filesystem::path& folder) {
    std::error_code error;
    // A failure here is not reported by itself; without the folder, the open below fails and its
    // message names the path.
    std::filesystem::create_directories(folder, error);
    const std::string path = (folder / FILE_NAME).string();
    if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOFOLLOW,
                        nullptr) != SQLITE_OK) {
        // SQLite usually hands back a connection even when opening fails. It holds the message, so
        // that is copied before the close, and it is null only when memory ran out.
        const std::string message = db_ ? sqlite3_errmsg(db_) : "out of memory";
        sqlite3_close(db_);
        db_ = nullptr;
        throw TestStoreError("test store: cannot open " + path + ": " + message);
    }
    // Set before the first statement, so that the switch to WAL too can wait up to two seconds for
    // another connection's lock.
    sqlite3_busy_timeout(db_, 2000);
    try {
        Execute("PRAGMA journal_mode=WAL");
        Execute("PRAGMA synchronous=FULL");
        Execute(
            "CREATE TABLE IF NOT EXISTS transactions ("
            " transaction_id TEXT PRIMARY KEY,"
            " product_id TEXT NOT NULL,"
            " receipt TEXT NOT NULL,"
            " created INTEGER NOT NULL,"
            " confirmed INTEGER NOT NULL DEFAULT 0,"
            " approve_at INTEGER)");
        // CREATE TABLE IF NOT EXISTS leaves an existing table as it is, so an older one gets its
        // missing column here.
        AddApprovalColumn();
    } catch (...) {
        sqlite3_close(db_);
        db_ = nullptr;
        throw;
    }
}

TestStoreRecords::~TestStoreRecords() {
    sqlite3_close(db_);
}

void TestStoreRecords::Execute(const char* sql) const {
    char* message = nullptr;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &message) != SQLITE_OK) {
        const std::string text = message ? message : sqlite3_errmsg(db_);
        sqlite3_free(message);
        throw TestStoreError("test store: " + text);
    }
}

void TestStoreRecords::AddApprovalColumn() {
    Statement columns(db_, "SELECT 1 FROM pragma_table_info('transactions') WHERE name = 'approve_at'");
    // No row means the select has run to its end, so it is not still reading the schema when the
    // table is altered. Rows already there get NULL and so count as approved.
    if (!columns.Step()) {
        Execute("ALTER TABLE transactions ADD COLUMN approve_at INTEGER");
    }
}

std::int64_t TestStoreRecords::NowMillis() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

Platform::Result<TestStoreTransaction> TestStoreRecords::Add(const std::string& productId) {
    return Answered([&] { return Insert(productId, std::nullopt); });
}

Platform::Result<TestStoreTransaction> TestStoreRecords::AddDeferred(const std::string& productId,
                                                                     std::int64_t approveAtMillis) {
    return Answered([&] { return Insert(productId, approveAtMillis); });
}

TestStoreTransaction TestStoreRecords::Insert(const std::string& productId,
                                              std::optional<std::int64_t> approveAtMillis) {
    // Taken once, so the receipt and the created column agree, whatever the number of attempts.
    const auto millis = static_cast<sqlite3_int64>(NowMillis());
    // A clash of random identifiers is all but impossible; the key turns one into a retry, not a duplicate.
    for (int attempt = 0; attempt < 5; ++attempt) {
        TestStoreTransaction transaction{NewTransactionId(), productId, ""};
        transaction.receipt = Receipt(transaction.transactionId, productId, millis);
        Statement insert(db_,
                         "INSERT OR IGNORE INTO transactions (transaction_id, product_id, receipt, created,"
                         " approve_at) VALUES (?1, ?2, ?3, ?4, ?5)");
        insert.Bind(1, transaction.transactionId)
            .Bind(2, productId)
            .Bind(3, transaction.receipt)
            .Bind(4, millis);
        if (approveAtMillis) {
            insert.Bind(5, static_cast<sqlite3_int64>(*approveAtMillis));
        } else {
            insert.BindNull(5);
        }
        insert.Step();
        // OR IGNORE turns a key clash into zero changed rows instead of an error; the next attempt
        // draws a new identifier and builds a new receipt around it.
        if (sqlite3_changes(db_) == 1) {
            return transaction;
        }
    }
    throw TestStoreError("test store: cannot find a free transaction identifier");
}

Platform::Result<std::vector<TestStoreTransaction>> TestStoreRecords::Open() const {
    return Answered([&] {
        // The rowid settles the order of purchases made in the same millisecond. Approval leaves
        // created alone: a purchase deferred at 1000 and approved at 6000 still comes before one
        // added at 3000.
        Statement select(db_,
                         "SELECT transaction_id, product_id, receipt FROM transactions WHERE confirmed = 0"
                         " AND approve_at IS NULL ORDER BY created, rowid");
        std::vector<TestStoreTransaction> open;
        while (select.Step()) {
            open.push_back({select.Text(0), select.Text(1), select.Text(2)});
        }
        return open;
    });
}

Platform::Result<std::vector<TestStoreDeferral>> TestStoreRecords::Deferred() const {
    return Answered([&] {
        Statement select(db_,
                         "SELECT transaction_id, product_id, receipt, approve_at FROM transactions"
                         " WHERE confirmed = 0 AND approve_at IS NOT NULL ORDER BY created, rowid");
        std::vector<TestStoreDeferral> deferred;
        while (select.Step()) {
            deferred.push_back({{select.Text(0), select.Text(1), select.Text(2)}, select.Integer(3)});
        }
        return deferred;
    });
}

Platform::Result<bool> TestStoreRecords::Approve(const std::string& transactionId) {
    return Answered([&] {
        // The due time is not compared with the clock, so the caller decides when to approve. Once
        // approve_at is NULL, a repeated call matches no row and answers false.
        Statement update(
            db_,
            "UPDATE transactions SET approve_at = NULL WHERE transaction_id = ?1 AND confirmed = 0"
            " AND approve_at IS NOT NULL");
        update.Bind(1, transactionId);
        update.Step();
        return sqlite3_changes(db_) == 1;
    });
}

Platform::Result<bool> TestStoreRecords::Confirm(const std::string& transactionId) {
    return Answered([&] {
        // The approve_at condition keeps a deferred purchase from being confirmed before its
        // approval; such a call answers false and leaves the row unchanged, as does a second
        // confirmation.
        Statement update(db_,
                         "UPDATE transactions SET confirmed = 1 WHERE transaction_id = ?1 AND confirmed = 0"
                         " AND approve_at IS NULL");
        update.Bind(1, transactionId);
        update.Step();
        return sqlite3_changes(db_) == 1;
    });
}

}  // namespace CoinShell::Backends::Desktop
