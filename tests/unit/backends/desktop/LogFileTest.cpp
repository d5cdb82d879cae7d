/*
 * Checks how LogFile spreads lines over a limited number of files, and that DesktopLog keeps to
 * the same limits. The tests write lines of a known 30 bytes, or one longer than the limit, and
 * compare what the current file and the numbered older ones hold. Apart from the failed write, a
 * log is closed at the end of an inner scope before its files are looked at. The limits are the
 * bytes of one file, 0 for no limit, and the number of files including the current one.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "TempFolder.h"
#include "backends/desktop/DesktopLog.h"
#include "backends/desktop/LogFile.h"

using namespace CoinShell;

namespace {

using Backends::Desktop::LogFile;
using Backends::Desktop::LogFileLimits;

// A missing file reads as an empty string.
std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string Line(int number) {
    std::string line = "line " + std::to_string(number);
    // Padding to a fixed length makes the number of lines that fit a limit easy to work out.
    line.resize(29, '.');
    return line + "\n";  // 30 bytes
}

struct LogFileTest : ::testing::Test {
    TempFolder folder;
    std::filesystem::path path = folder.Path() / "coin.log";
    std::string Kept(int number) const {
        return ReadFile(number == 0 ? path
                                    : std::filesystem::path(path.string() + "." + std::to_string(number)));
    }
};

TEST_F(LogFileTest, PastItsLimitTheFileMovesUpAndTheOldestGoes) {
    {
        LogFile file(path.string(), LogFileLimits{100, 3});
        std::string batch;
        for (int i = 0; i < 20; ++i) {
            batch += Line(i);
            if (i % 4 == 3) {
                // Batches of four lines are 120 bytes, more than one file takes, so the move to a
                // new file has to happen between lines inside a batch.
                file.Write(batch);
                batch.clear();
            }
        }
    }
    // Three lines (90 bytes) fit a file of 100; the 20 lines end in files of 3, 3 and 2 lines.
    EXPECT_EQ(Kept(2), Line(12) + Line(13) + Line(14));
    EXPECT_EQ(Kept(1), Line(15) + Line(16) + Line(17));
    EXPECT_EQ(Kept(0), Line(18) + Line(19));
    EXPECT_FALSE(std::filesystem::exists(path.string() + ".3"));
}

TEST_F(LogFileTest, AnExistingFileCountsAndALongLineIsKeptWhole) {
    {
        std::ofstream existing(path);
        existing << std::string(80, 'o') << "\n";
    }
    const std::string longLine = std::string(250, 'L') + "\n";
    {
        LogFile file(path.string(), LogFileLimits{100, 2});
        file.Write(Line(1));
        // The 81 bytes already there and a line of 30 exceed 100, so the first line went to a new
        // file. The long line of 251 bytes then gets a file to itself and the last line another,
        // which with two files kept drops the older content.
        file.Write(longLine + Line(2));
    }
    EXPECT_EQ(Kept(1), longLine);
    EXPECT_EQ(Kept(0), Line(2));
}

TEST_F(LogFileTest, ALimitOfNoneNeverRotatesAndASingleFileStartsAfresh) {
    {
        LogFile unlimited(path.string(), LogFileLimits{0, 3});
        for (int i = 0; i < 100; ++i) {
            unlimited.Write(Line(i));
        }
    }
    EXPECT_EQ(Kept(0).size(), 3000u);
    std::filesystem::remove(path);
    {
        // Two lines fill the 60 bytes, so the third and the fifth start the file over and only the
        // fifth is left.
        LogFile single(path.string(), LogFileLimits{60, 1});
        for (int i = 0; i < 5; ++i) {
            single.Write(Line(i));
        }
    }
    EXPECT_EQ(Kept(0), Line(4));
    EXPECT_FALSE(std::filesystem::exists(path.string() + ".1"));
}

// A device given as the log file (here through a link to /dev/null) is written, never renamed.
TEST_F(LogFileTest, ADeviceIsNeverRotated) {
    std::filesystem::create_symlink("/dev/null", path);
    {
        LogFile device(path.string(), LogFileLimits{100, 3});
        for (int i = 0; i < 20; ++i) {
            device.Write(Line(i));
        }
    }
    EXPECT_TRUE(std::filesystem::is_symlink(path));
    // symlink_status looks at the name itself, so it would find the link if it had been renamed.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(path.string() + ".1")));
}

// A file that takes no more bytes (here a link to /dev/full) is reported on standard error, the
// log's other output, once per write that fails.
TEST_F(LogFileTest, AFailedWriteIsReportedOnStandardError) {
    std::filesystem::create_symlink("/dev/full", path);
    LogFile full(path.string(), LogFileLimits{});
    // Capturing starts once the log is open, so the text holds what the two writes report. Opening
    // /dev/full succeeds; writing to it fails for lack of space.
    testing::internal::CaptureStderr();
    full.Write(Line(1));
    full.Write(Line(2));
    const std::string warning = "warning: cannot write the log file " + path.string() + "\n";
    EXPECT_EQ(testing::internal::GetCapturedStderr(), warning + warning);
}

TEST_F(LogFileTest, TheDesktopLogRotatesItsFile) {
    {
        Backends::Desktop::DesktopLog log(path.string(), LogFileLimits{1000, 2});
        for (int i = 0; i < 100; ++i) {
            log.Write(Platform::LogLevel::Info, "line " + std::to_string(i));
        }
    }
    EXPECT_LE(Kept(0).size(), 1000u);
    EXPECT_LE(Kept(1).size(), 1000u);
    // The newest line must be in the current file, not in the one moved aside.
    EXPECT_NE(Kept(0).find("info: line 99\n"), std::string::npos);
}

}  // namespace
