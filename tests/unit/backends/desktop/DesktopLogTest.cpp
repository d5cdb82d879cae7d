/*
 * Writes lines through a log and reads its file back, mostly while the log is still open, so a
 * line that is found has already left the log's own buffer. The tests cover direct writing,
 * buffered writing with its three ways out (a flush, a warning, the closing of the log), and the
 * separate level for standard error. That last test redirects the descriptor of the whole process
 * and puts it back afterwards.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "backends/desktop/DesktopLog.h"

using namespace CoinShell;

namespace {

using Backends::Desktop::DesktopLog;
using Platform::LogLevel;

struct DesktopLogTest : ::testing::Test {
    // The process number keeps parallel test processes apart. Tests within one process share the
    // name, so TearDown removes the file between them.
    std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("coin-log-" + std::to_string(::getpid()) + ".txt");
    void TearDown() override { std::filesystem::remove(file); }

    // Opens the file anew on each call and so sees what has been written up to then.
    std::string Written() const {
        std::ifstream in(file);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
};

TEST_F(DesktopLogTest, LinesCarryTimeAndLevelAndAreWrittenAtOnceUnlessBuffered) {
    DesktopLog log(file.string());
    log.Write(LogLevel::Info, "first");
    EXPECT_NE(Written().find(" info: first\n"), std::string::npos);
    // The date takes positions 0 to 9, so the T before the time is at 10.
    EXPECT_EQ(Written().find('T'), 10u);  // 2026-12-23T...
}

TEST_F(DesktopLogTest, BufferedInformationWaitsForTheFlushAndWarningsDoNot) {
    DesktopLog log(file.string());
    log.SetBuffered(true);
    log.Write(LogLevel::Info, "queued");
    EXPECT_EQ(Written(), "");
    // The warning must bring out the queued line ahead of itself, without any call of Flush.
    log.Write(LogLevel::Warning, "urgent");
    std::string both = Written();
    ASSERT_NE(both.find("info: queued\n"), std::string::npos);
    EXPECT_LT(both.find("queued"), both.find("urgent"));  // order is kept
    log.Write(LogLevel::Info, "later");
    log.Flush();
    EXPECT_NE(Written().find("info: later\n"), std::string::npos);
}

TEST_F(DesktopLogTest, StandardErrorTakesOnlyItsLevelAndUpWhileTheFileTakesEveryLine) {
    const std::filesystem::path errors = file.string() + ".stderr";
    // Keeps the real standard error so that it can be restored after the block.
    const int kept = ::dup(STDERR_FILENO);
    {
        // Creates the file first, because the open below does not ask for creation.
        std::ofstream(errors).flush();
        const int fd = ::open(errors.c_str(), O_WRONLY | O_APPEND);
        ::dup2(fd, STDERR_FILENO);
        ::close(fd);
        // Declared inside the block so that the log closes, and writes anything left, while
        // standard error still leads to the file.
        DesktopLog log(file.string());
        log.SetStderrLevel(LogLevel::Warning);
        log.Write(LogLevel::Info, "chatty");
        log.SetBuffered(true);
        // This line is queued when the error arrives and must reach the file with it, yet stay off
        // standard error; "chatty" takes the direct way and "more" the way through Flush.
        log.Write(LogLevel::Info, "queued");
        log.Write(LogLevel::Error, "broken");
        log.Write(LogLevel::Info, "more");
        log.Flush();
    }
    ::dup2(kept, STDERR_FILENO);
    ::close(kept);
    std::ifstream in(errors);
    std::stringstream onStderr;
    onStderr << in.rdbuf();
    std::filesystem::remove(errors);
    EXPECT_EQ(onStderr.str().find("info:"), std::string::npos) << onStderr.str();
    EXPECT_NE(onStderr.str().find("error: broken\n"), std::string::npos) << onStderr.str();
    for (const char* line : {"info: chatty\n", "info: queued\n", "error: broken\n", "info: more\n"}) {
        EXPECT_NE(Written().find(line), std::string::npos) << line;
    }
}

TEST_F(DesktopLogTest, WhatIsBufferedIsWrittenWhenTheLogCloses) {
    {
        // No Flush follows: the end of the block destroys the log, and that alone must write the
        // line.
        DesktopLog log(file.string());
        log.SetBuffered(true);
        log.Write(LogLevel::Info, "last words");
    }
    EXPECT_NE(Written().find("info: last words\n"), std::string::npos);
}

}  // namespace
