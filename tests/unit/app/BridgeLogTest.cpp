/*
 * Tests the log of messages that pass between the page and the shell, both the text of a line and
 * the file it goes to. The line tests call the static function directly and need no disk. The file
 * tests share a fixture that gives each test an empty folder, let a log write there, and read the
 * file back through a separate stream. They cover writing through at once, failure at the start
 * and later, and rotation by size.
 */
#include "BridgeLog.h"

#include <gtest/gtest.h>

#include <boost/json.hpp>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "backends/sim/SimEngine.h"

namespace fs = std::filesystem;
using namespace CoinShell;
using namespace CoinShell::App;

namespace {

// 2026-01-31T12:34:56.789Z
const BridgeLog::Clock::time_point TIME{std::chrono::milliseconds(1769862896789)};

// Opens the file afresh, so it sees only what has reached the file and not what a log still holds
// in a buffer. A file that cannot be opened also reads as empty text.
std::string ReadAll(const fs::path& file) {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class BridgeLogFile : public ::testing::Test {
protected:
    // The test's name keeps the tests of this fixture apart. The seed can repeat between runs, so
    // whatever an earlier run left is removed before the folder is made.
    void SetUp() override {
        folder = fs::temp_directory_path() /
                 ("coin-bridge-log-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                  "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }
    fs::path folder;
};

TEST(BridgeLogLine, HoldsDirectionKeyValueAndTimeInThatOrder) {
    EXPECT_EQ(
        BridgeLog::Line(BridgeLog::Direction::FromPage, "IapPurchaseProduct", R"({"productId":"a"})", TIME),
        R"({"direction":"from-page","key":"IapPurchaseProduct","value":"{\"productId\":\"a\"}",)"
        R"("time":"2026-01-31T12:34:56.789Z"})");
    // A default time point is the epoch; its zero milliseconds are still written as three digits.
    EXPECT_EQ(
        BridgeLog::Line(BridgeLog::Direction::ToPage, "GetSaveData", "", BridgeLog::Clock::time_point{}),
        R"({"direction":"to-page","key":"GetSaveData","value":"","time":"1970-01-01T00:00:00.000Z"})");
}

TEST(BridgeLogLine, AnyTextStaysOneLineAndReadsBackUnchanged) {
    // The string with a NUL needs its length of 6, since the constructor without one would stop
    // after "nul".
    const std::string texts[] = {"two\nlines\r\n", "quote \" and \\ backslash", "日本語 🪙",
                                 std::string("nul\0in", 6), "\x1b[31m"};
    for (const auto& text : texts) {
        const std::string line = BridgeLog::Line(BridgeLog::Direction::ToPage, "Text", text, TIME);
        // The file holds one record per line, so a raw line break in a value would split a record
        // in two.
        EXPECT_EQ(line.find('\n'), std::string::npos) << line;
        EXPECT_EQ(boost::json::parse(line).as_object().at("value").as_string(), text);
    }
    // Bytes that are not UTF-8 cannot be JSON text; they are written as the replacement character.
    const std::string line = BridgeLog::Line(BridgeLog::Direction::FromPage, "K", "a\xff", TIME);
    EXPECT_EQ(boost::json::parse(line).as_object().at("value").as_string(), "a\xEF\xBF\xBD");
}

TEST_F(BridgeLogFile, EachMessageIsOnDiskAsSoonAsItIsRecordedAndARunStartsEmpty) {
    const fs::path file = folder / "bridge.jsonl";
    {
        // The inner scope closes this stream, so the old line is on disk before the log opens the
        // file.
        std::ofstream earlier(file);
        earlier << "a line of an earlier run\n";
    }
    BridgeLog log(file);
    EXPECT_EQ(ReadAll(file), "");
    log.Record(BridgeLog::Direction::FromPage, "GetSaveData", "", TIME);
    // The log is still open and nobody asked it to flush, so Record itself must have written the
    // line through.
    EXPECT_EQ(ReadAll(file), BridgeLog::Line(BridgeLog::Direction::FromPage, "GetSaveData", "", TIME) + "\n");
    log.Record(BridgeLog::Direction::ToPage, "GetSaveData", "(null)", TIME);
    EXPECT_EQ(ReadAll(file),
              BridgeLog::Line(BridgeLog::Direction::FromPage, "GetSaveData", "", TIME) + "\n" +
                  BridgeLog::Line(BridgeLog::Direction::ToPage, "GetSaveData", "(null)", TIME) + "\n");
}

// A file that takes no more bytes (here a link to /dev/full) is warned of once, not once a message.
TEST_F(BridgeLogFile, AFileThatStopsTakingBytesIsWarnedOfOnce) {
    Backends::Sim::SimEngine sim;
    const fs::path file = folder / "bridge.jsonl";
    // Opening /dev/full succeeds and writing to it fails for want of space, so the constructor
    // passes and the failure first shows in Record.
    fs::create_symlink("/dev/full", file);
    BridgeLog log(file);
    log.Record(BridgeLog::Direction::FromPage, "GetSaveData", "", TIME);
    log.Record(BridgeLog::Direction::ToPage, "GetSaveData", "(null)", TIME);
    EXPECT_EQ(sim.log.Count("Bridge log: cannot write " + file.string()), 1u);
    // Counting by level as well catches a second warning in other words.
    EXPECT_EQ(sim.log.CountLevel(Platform::LogLevel::Warning), 1u);
}

TEST_F(BridgeLogFile, AFileThatCannotBeWrittenIsRefusedAtTheStart) {
    EXPECT_THROW(BridgeLog(folder / "missing" / "bridge.jsonl"), std::runtime_error);
    // Braces are needed here: with parentheses the statement would declare a variable named folder
    // instead of opening the folder as a file.
    EXPECT_THROW(BridgeLog{folder}, std::runtime_error);
}

// A long soak with large saves fills no disk: the log is rotated by size and keeps three files.
TEST_F(BridgeLogFile, ALogPastItsLimitIsRotatedAndKeepsThreeFiles) {
    const fs::path file = folder / "bridge.jsonl";
    const std::string line =
        BridgeLog::Line(BridgeLog::Direction::FromPage, "SetSaveData", std::string(900, 'v'), TIME);
    // Each line is 990 characters and a line break, 991 bytes. Ten lines take 9910 bytes and fit,
    // an eleventh would make 10901, so 100 records need more files than are kept.
    constexpr std::uint64_t LIMIT = 10000;
    {
        BridgeLog log(file, LIMIT);
        for (int n = 0; n < 100; ++n) {
            log.Record(BridgeLog::Direction::FromPage, "SetSaveData", std::string(900, 'v'), TIME);
        }
    }
    std::uint64_t kept = 0;
    for (const char* suffix : {"", ".1", ".2"}) {
        const fs::path part = file.string() + suffix;
        ASSERT_TRUE(fs::exists(part)) << part;
        EXPECT_LE(fs::file_size(part), LIMIT) << part;
        kept += fs::file_size(part);
        // Every file holds whole lines.
        EXPECT_EQ(ReadAll(part).size() % (line.size() + 1), 0u) << part;
    }
    EXPECT_FALSE(fs::exists(file.string() + ".3"));
    // Two full files must each come within one line of the limit: 2 * (10000 - 990) = 18020 bytes
    // at least. The current file may hold less, so it is not counted on.
    EXPECT_GE(kept, 2 * (LIMIT - line.size()));
    EXPECT_EQ(BridgeLog::DEFAULT_MAX_BYTES, std::uint64_t{64} << 20);
}

}  // namespace
