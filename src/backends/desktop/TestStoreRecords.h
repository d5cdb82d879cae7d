#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Result.h"

struct sqlite3;

namespace CoinShell::Backends::Desktop {

// One transaction of the test store.
struct TestStoreTransaction {
    std::string transactionId;
    std::string productId;
    std::string receipt;
};

// A deferred purchase of the test store and when it is to be approved (milliseconds since the Unix
// epoch).
struct TestStoreDeferral {
    TestStoreTransaction transaction;
    std::int64_t approveAtMillis = 0;
};

// The test store's side of the purchases, kept in SQLite so that a transaction stays open across
// restarts until the app confirms it. Every change is committed at once. A step that the database
// could not do answers an error whose text begins "test store: ".
class TestStoreRecords {
public:
    static constexpr const char* FILE_NAME = "test-store.sqlite";

    // Opens or creates the records in the folder.
    static Platform::Result<std::unique_ptr<TestStoreRecords>> OpenIn(const std::filesystem::path& folder);
    ~TestStoreRecords();
    TestStoreRecords(const TestStoreRecords&) = delete;
    TestStoreRecords& operator=(const TestStoreRecords&) = delete;

    // Records a new open transaction with a unique identifier and a JSON receipt.
    Platform::Result<TestStoreTransaction> Add(const std::string& productId);
    // Records a deferred purchase: its transaction is open only once approved.
    Platform::Result<TestStoreTransaction> AddDeferred(const std::string& productId,
                                                       std::int64_t approveAtMillis);
    // The deferred purchases not yet approved, oldest first.
    Platform::Result<std::vector<TestStoreDeferral>> Deferred() const;
    // Approves a deferred purchase, which makes its transaction open; false when none such waits.
    Platform::Result<bool> Approve(const std::string& transactionId);
    // The approved transactions not yet confirmed, oldest first.
    Platform::Result<std::vector<TestStoreTransaction>> Open() const;
    // The time of now, as the records keep it.
    static std::int64_t NowMillis();
    // Closes an open transaction; false when none with this identifier is open.
    Platform::Result<bool> Confirm(const std::string& transactionId);

private:
    TestStoreRecords() = default;
    // Opens the database; raises the failure that OpenIn answers.
    void OpenDatabase(const std::filesystem::path& folder);
    void Execute(const char* sql) const;
    TestStoreTransaction Insert(const std::string& productId, std::optional<std::int64_t> approveAtMillis);
    // Adds the approval column to records written before deferrals were kept.
    void AddApprovalColumn();

    sqlite3* db_ = nullptr;
};

}  // namespace CoinShell::Backends::Desktop
