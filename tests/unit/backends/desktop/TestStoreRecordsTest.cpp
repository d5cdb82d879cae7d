/*
 * Checks that transaction records kept in a folder outlive the object that wrote them. The tests
 * add transactions through one records object, let it go out of scope, then open another on the
 * same folder and look at what is still open. The fixture supplies the folder and removes it
 * again, and the last test makes opening fail by putting a directory in the way.
 */
#include "backends/desktop/TestStoreRecords.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <boost/json.hpp>
#include <filesystem>
#include <set>

namespace fs = std::filesystem;
using namespace CoinShell::Backends::Desktop;

namespace {

struct TestStoreRecordsTest : ::testing::Test {
    void SetUp() override {
        // The process id keeps test programs running side by side out of each other's folder.
        // Removing the path first clears what an aborted run with the same id left; a path that
        // doesn't exist is no error.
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
    TestStoreTransaction first;
    TestStoreTransaction second;
    {
        const auto records = TestStoreRecords::OpenIn(folder).Value();
        first = records->Add("a.gacha").Value();
        second = records->Add("a.gacha10").Value();
        EXPECT_EQ(Ids(records->Open().Value()),
                  (std::vector<std::string>{first.transactionId, second.transactionId}));
    }
    {
        const auto reopened = TestStoreRecords::OpenIn(folder).Value();
        const auto open = reopened->Open().Value();
        ASSERT_EQ(open.size(), 2u);
        EXPECT_EQ(open[0].productId, "a.gacha");
        EXPECT_EQ(open[0].receipt, first.receipt);
        EXPECT_TRUE(reopened->Confirm(first.transactionId).Value());
        EXPECT_FALSE(reopened->Confirm(first.transactionId).Value()) << "a transaction closes once";
        EXPECT_FALSE(reopened->Confirm("T-unknown").Value());
    }
    // A third opening shows that the confirmation was stored, not just remembered by the object
    // that made it.
    const auto again = TestStoreRecords::OpenIn(folder).Value();
    EXPECT_EQ(Ids(again->Open().Value()), std::vector<std::string>{second.transactionId});
}

TEST_F(TestStoreRecordsTest, TransactionsHaveUniqueIdentifiersAndJsonReceipts) {
    const auto records = TestStoreRecords::OpenIn(folder).Value();
    std::set<std::string> ids;
    // The quotes in the product identifier must be escaped in the receipt, or the parse below
    // throws.
    for (int i = 0; i < 200; ++i) {
        ids.insert(records->Add("it's \"quoted\"").Value().transactionId);
    }
    // The set drops duplicates, so 200 entries mean that no identifier was given twice.
    EXPECT_EQ(ids.size(), 200u);
    const auto open = records->Open().Value();
    const auto receipt = boost::json::parse(open.front().receipt).as_object();
    EXPECT_EQ(receipt.at("transactionId").as_string(), open.front().transactionId);
    EXPECT_EQ(receipt.at("productId").as_string(), "it's \"quoted\"");
    EXPECT_EQ(receipt.at("store").as_string(), "coin-shell test store");
}

TEST_F(TestStoreRecordsTest, AFolderThatCannotHoldTheRecordsIsReported) {
    fs::create_directories(folder);
    fs::create_directories(folder / TestStoreRecords::FILE_NAME);  // a folder where the file should be
    const auto records = TestStoreRecords::OpenIn(folder);
    ASSERT_TRUE(records.IsError());
    // A result of 0 from rfind with start 0 means "begins with". The text after the last colon is
    // left open.
    EXPECT_EQ(records.GetError().text.rfind(
                  "test store: cannot open " + (folder / TestStoreRecords::FILE_NAME).string() + ": ", 0),
              0u)
        << records.GetError().text;
}

}  // namespace
