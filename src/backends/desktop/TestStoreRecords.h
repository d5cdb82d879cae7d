#pragma once

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

struct sqlite3;

namespace Engine::Desktop {

// A failure of the test store's records (the database could not be opened, read or written).
class TestStoreError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One transaction of the test store.
struct TestStoreTransaction {
    std::string transactionId;
    std::string productId;
    std::string receipt;
};

// The test store's side of the purchases, kept in SQLite so that a transaction stays open across
// restarts until the app confirms it. Every change is committed at once.
class TestStoreRecords {
public:
    static constexpr const char* FILE_NAME = "test-store.sqlite";

    // Opens or creates the records in the folder; throws TestStoreError.
    explicit TestStoreRecords(const std::filesystem::path& folder);
    ~TestStoreRecords();
    TestStoreRecords(const TestStoreRecords&) = delete;
    TestStoreRecords& operator=(const TestStoreRecords&) = delete;

    // Records a new open transaction with a unique identifier and a JSON receipt.
    TestStoreTransaction Add(const std::string& productId);
    // The transactions not yet confirmed, oldest first.
    std::vector<TestStoreTransaction> Open() const;
    // Closes an open transaction; false when none with this identifier is open.
    bool Confirm(const std::string& transactionId);

private:
    void Execute(const char* sql) const;

    sqlite3* db_ = nullptr;
};

}  // namespace Engine::Desktop
