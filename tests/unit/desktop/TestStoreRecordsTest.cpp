/*
 * Checks that test store transactions are kept in a folder across instances, stay open until
 * confirmed, and carry receipts that parse as JSON. Persistence is tested by letting one records
 * object go out of scope and building another on the same folder.
 */
#include "backends/desktop/TestStoreRecords.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <boost/json.hpp>
#include <filesystem>
#include <set>

namespace fs = std::filesystem;
using namespace Engine::Desktop;

namespace {

struct TestStoreRecordsTest : ::testing::Test {
    void SetUp() override {
        // The process id keeps test processes running side by side out of each other's folder; the
        // removal that follows clears leftovers from an earlier run with the same id.
        folder = fs::temp_directory_path() / ("coin-store-" + std::to_string(getpid()));
        fs::remove_all(folder);
    }
    void TearDown() override { fs::remove_all(folder); }
    fs::path folder;
};

std::vector<std::string> Ids(const std::vector<TestStoreTransaction>& transactions) {
    std::vector<std::string> ids;
    ids.reserve(transactions.size());
    for (const auto& t : transactions) {
        ids.push_back(t.transactionId);
    }
    return ids;
}

TEST_F(TestStoreRecordsTest, OpenTransactionsSurviveReopeningUntilConfirmed) {
    // Declared outside the blocks because their identifiers are compared after the first records
    // object is gone.
    TestStoreTransaction first;
    TestStoreTransaction second;
    {
        TestStoreRecords records(folder);
        first = records.Add("a.gacha");
        second = records.Add("a.gacha10");
        EXPECT_EQ(Ids(records.Open()), (std::vector<std::string>{first.transactionId, second.transactionId}));
    }
    {
        TestStoreRecords reopened(folder);
        const auto open = reopened.Open();
        ASSERT_EQ(open.size(), 2u);
        EXPECT_EQ(open[0].productId, "a.gacha");
        EXPECT_EQ(open[0].receipt, first.receipt);
        EXPECT_TRUE(reopened.Confirm(first.transactionId));
        EXPECT_FALSE(reopened.Confirm(first.transactionId)) << "a transaction closes once";
        EXPECT_FALSE(reopened.Confirm("T-unknown"));
    }
    // A third instance shows that the confirmation itself was stored, not just remembered by the
    // object that made it.
    TestStoreRecords again(folder);
    EXPECT_EQ(Ids(again.Open()), std::vector<std::string>{second.transactionId});
}

TEST_F(TestStoreRecordsTest, TransactionsHaveUniqueIdentifiersAndJsonReceipts) {
    TestStoreRecords records(folder);
    std::set<std::string> ids;
    for (int i = 0; i < 200; ++i) {
        // The quotes and apostrophe would break a receipt built without escaping. Duplicate
        // identifiers would collapse in the set and leave fewer than 200.
        ids.insert(records.Add("it's \"quoted\"").transactionId);
    }
    EXPECT_EQ(ids.size(), 200u);
    const auto open = records.Open();
    const auto receipt = boost::json::parse(open.front().receipt).as_object();
    EXPECT_EQ(receipt.at("transactionId").as_string(), open.front().transactionId);
    EXPECT_EQ(receipt.at("productId").as_string(), "it's \"quoted\"");
    EXPECT_EQ(receipt.at("store").as_string(), "coin-shell test store");
}

TEST_F(TestStoreRecordsTest, AFolderThatCannotHoldTheRecordsIsReported) {
    fs::create_directories(folder);
    fs::create_directories(folder / TestStoreRecords::FILE_NAME);  // a folder where the file should be
    EXPECT_THROW(TestStoreRecords records(folder), TestStoreError);
}

}  // namespace
