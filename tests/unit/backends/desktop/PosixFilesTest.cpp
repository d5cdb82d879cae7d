/*
 * Checks that PosixFiles reads, sizes, removes and atomically replaces files, also when system
 * calls are interrupted, move few bytes or fail. UnluckyCalls stands between PosixFiles and the
 * system and causes that trouble, while the tests look at the real folder to see the outcome.
 * After a failed replacement the old content must be intact and no temporary file may be left. The
 * last test uses the plain system calls and compares the errors for missing files and for folders.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

#include "TempFolder.h"
#include "backends/desktop/PosixFiles.h"
#include "backends/desktop/SystemCalls.h"

using namespace CoinShell;

namespace {

namespace fs = std::filesystem;
using Backends::Desktop::PosixFiles;
using Backends::Desktop::SystemCalls;

std::vector<std::uint8_t> Bytes(const std::string& text) {
    return {text.begin(), text.end()};
}

std::string Contents(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The order of the names is unspecified, which is no matter as long as a single file is expected.
std::vector<std::string> Names(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    return names;
}

// The system's calls, except that each call is interrupted once before it runs, reads and writes
// move at most a few bytes at a time, and one call can be made to fail with an error of the test's
// choosing.
class UnluckyCalls : public SystemCalls {
public:
    // WriteNothing makes a write return 0, which is no error to the system and leaves errno alone;
    // the others return -1 with the chosen failure.
    enum class Call { None, Open, Write, WriteNothing, Fsync, Close, Rename };

    Call failing = Call::None;
    int failure = EIO;
    int interruptions = 0;

    int Open(const char* path, int flags, mode_t mode) override {
        // The interruption is tested first, so a chosen failure shows up on the repeated call.
        // Code that gave up on EINTR would report the wrong error.
        if (Interrupted() || Fails(Call::Open)) {
            return -1;
        }
        return SystemCalls::Open(path, flags, mode);
    }
    ssize_t Read(int fd, void* buffer, std::size_t size) override {
        if (Interrupted()) {
            return -1;
        }
        return SystemCalls::Read(fd, buffer, std::min<std::size_t>(size, 5));
    }
    ssize_t Write(int fd, const void* data, std::size_t size) override {
        if (Interrupted() || Fails(Call::Write)) {
            return -1;
        }
        if (failing == Call::WriteNothing) {
            return 0;
        }
        return SystemCalls::Write(fd, data, std::min<std::size_t>(size, 3));
    }
    int Fsync(int fd) override {
        if (Interrupted() || Fails(Call::Fsync)) {
            return -1;
        }
        return SystemCalls::Fsync(fd);
    }
    int Close(int fd) override {
        // A close is not made again after EINTR, so it reports EINTR after closing, as Linux does.
        const int closed = SystemCalls::Close(fd);
        // The descriptor is already closed here, so a chosen failure does not leak it.
        if (Fails(Call::Close)) {
            return -1;
        }
        // The interruption takes its turn in the alternation although nobody repeats the close, so
        // the call that follows it goes straight through.
        if (closed == 0 && Interrupted()) {
            return -1;
        }
        return closed;
    }
    int Rename(const char* from, const char* to) override {
        if (Interrupted() || Fails(Call::Rename)) {
            return -1;
        }
        return SystemCalls::Rename(from, to);
    }

private:
    // Every other call is interrupted: each call made again after EINTR then goes through.
    bool Interrupted() {
        // The flag is shared by the different calls and flips on each test: the first call fails
        // with EINTR, its repetition runs, the next new call fails again.
        if (interrupt_ = !interrupt_; interrupt_) {
            ++interruptions;
            errno = EINTR;
            return true;
        }
        return false;
    }
    bool Fails(Call call) {
        if (failing != call) {
            return false;
        }
        errno = failure;
        return true;
    }

    bool interrupt_ = false;
};

struct PosixFilesTest : ::testing::Test {
    TempFolder temp;
    // Built from temp, which therefore has to be declared before it.
    std::string file = (temp.Path() / "index.js").string();
};

TEST_F(PosixFilesTest, AWriteReplacesTheFileWholeAndReadsBackThroughInterruptionsAndShortTransfers) {
    UnluckyCalls calls;
    const PosixFiles files(calls);
    // The unnamed stream is closed at the end of the statement, so the bytes are on file before
    // the replacement starts.
    std::ofstream(file) << "old bytes";
    // More than one read's worth, with a zero byte in it.
    const std::string text = std::string(70000, 'x') + std::string("\0end", 4);
    ASSERT_TRUE(files.WriteAtomically(file, Bytes(text)).Ok());
    EXPECT_EQ(Contents(file), text);
    // A single name in the folder shows that no temporary file stayed behind.
    EXPECT_EQ(Names(temp.Path()), std::vector<std::string>{"index.js"});

    EXPECT_EQ(files.Read(file).Value(), Bytes(text));
    // Reading 70004 bytes, five at a time, takes at least 14001 successful reads with an
    // interruption before each, so this bound fails only if the calls do not go through
    // UnluckyCalls.
    EXPECT_GT(calls.interruptions, 200);
    EXPECT_EQ(files.Size(file).Value(), text.size());
}

TEST_F(PosixFilesTest, AFailedStepOfAWriteLeavesTheOldFileAndNothingBesideIt) {
    struct Case {
        UnluckyCalls::Call call;
        int failure;
        std::errc expected;
    };
    // One case for each step of the replacement. A write of nothing carries no errno, so an I/O
    // error is expected in its place. EDQUOT has no name in std::errc, hence the cast from its
    // number.
    for (const Case& c : {Case{UnluckyCalls::Call::Open, EACCES, std::errc::permission_denied},
                          Case{UnluckyCalls::Call::Write, ENOSPC, std::errc::no_space_on_device},
                          Case{UnluckyCalls::Call::WriteNothing, 0, std::errc::io_error},
                          Case{UnluckyCalls::Call::Fsync, EIO, std::errc::io_error},
                          Case{UnluckyCalls::Call::Close, EDQUOT, std::errc(EDQUOT)},
                          Case{UnluckyCalls::Call::Rename, EXDEV, std::errc::cross_device_link}}) {
        SCOPED_TRACE(static_cast<int>(c.call));
        std::ofstream(file, std::ios::trunc) << "old bytes";
        // Made anew in each round so that the alternation of interruptions starts from the same
        // point.
        UnluckyCalls calls;
        calls.failing = c.call;
        calls.failure = c.failure;
        const auto written = PosixFiles(calls).WriteAtomically(file, Bytes("new bytes"));
        // Must stop the test on success, because GetError below needs an error to be there.
        ASSERT_TRUE(written.IsError());
        EXPECT_EQ(written.GetError().code, std::make_error_code(c.expected));
        EXPECT_EQ(written.GetError().text, std::make_error_code(c.expected).message());
        EXPECT_EQ(Contents(file), "old bytes");
        EXPECT_EQ(Names(temp.Path()), std::vector<std::string>{"index.js"});
    }
}

TEST_F(PosixFilesTest, MissingFilesAndFoldersAnswerAsTheSystemDoes) {
    const PosixFiles files;
    EXPECT_EQ(files.Read(file).GetError().text, "No such file or directory");
    EXPECT_EQ(files.Read(file).GetError().code, std::errc::no_such_file_or_directory);
    // A folder gets an error of PosixFiles' own, with its own code, instead of one from the
    // system.
    EXPECT_EQ(files.Read(temp.Path().string()).GetError().text, "not a regular file");
    EXPECT_EQ(files.Read(temp.Path().string()).GetError().code, PosixFiles::NotRegularFileError());
    EXPECT_EQ(files.Size(file).GetError().code, std::errc::no_such_file_or_directory);
    EXPECT_EQ(files.Size(temp.Path().string()).GetError().code, PosixFiles::NotRegularFileError())
        << "a folder has no file size";
    EXPECT_EQ(
        files.WriteAtomically((temp.Path() / "missing" / "index.js").string(), Bytes("x")).GetError().text,
        "No such file or directory");

    EXPECT_TRUE(files.Remove(file).Ok()) << "a file that is not there is no failure";
    std::ofstream(file) << "bytes";
    EXPECT_TRUE(files.Remove(file).Ok());
    EXPECT_FALSE(fs::exists(file));
    fs::create_directory(file);
    // Remove must not delete a folder, not even an empty one. The text is that of EISDIR, which
    // Linux gives for unlinking a folder.
    EXPECT_EQ(files.Remove(file).GetError().text, "Is a directory");
}

}  // namespace
