/*
 * Checks that LoadOrCreateSecretFile returns a valid stored secret unchanged and otherwise makes,
 * stores and returns a new one. A table of starting states covers what may lie in the folder, and
 * a counter in the callback shows whether a secret was made. The remaining tests cover failures: a
 * temporary file that cannot be written, a secret that cannot be opened or read, and a folder that
 * cannot be created. A secret that exists but cannot be read must not be replaced, since that
 * would lose it.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>
#include <stdexcept>
#include <string>

#include "TempFolder.h"
#include "backends/desktop/SecretFile.h"
#include "backends/desktop/SystemCalls.h"

using namespace CoinShell;

namespace {

namespace fs = std::filesystem;
using Backends::Desktop::LoadOrCreateSecretFile;

const std::string NAME = "secret";

bool IsSecret(const std::string& text) {
    // A line break would make seven characters, so the stored okOLD1 with its line break passes
    // only if the break is removed before this check.
    return text.size() == 6 && text.rfind("ok", 0) == 0;
}

std::string Contents(const fs::path& file) {
    std::ifstream in(file);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
}

mode_t ModeOf(const fs::path& file) {
    struct stat info {};
    // A fatal assertion is not possible in a function that returns a value, so a failed stat is
    // reported and the function goes on.
    EXPECT_EQ(stat(file.c_str(), &info), 0) << file;
    return info.st_mode & 0777;
}

void WriteWithMode(const fs::path& file, const std::string& text, mode_t mode) {
    std::ofstream(file, std::ios::trunc) << text;
    // Set explicitly because the mode of a newly created file depends on the umask.
    ASSERT_EQ(chmod(file.c_str(), mode), 0);
}

// What is in the folder before the call, and what the call must give.
struct Case {
    const char* name;
    // Must be true where kept or leftover is given, since those files are written into the folder
    // before the call.
    bool folderExists;
    const char* kept;      // the file's text, or none
    const char* leftover;  // a temporary file of an earlier attempt, or none
    const char* expected;
    // Whether the callback is expected to run, which also decides what the file must hold
    // afterwards.
    bool made;
};

void PrintTo(const Case& c, std::ostream* out) {
    *out << c.name;
}

class SecretFileCase : public testing::TestWithParam<Case> {};

TEST_P(SecretFileCase, KeepsAValidSecretAndOtherwiseMakesOneReadableByItsOwnerOnly) {
    const Case& c = GetParam();
    TempFolder temp;
    // Two levels below the temporary folder, so that a missing parent has to be created as well.
    const fs::path folder = temp.Path() / "data" / "nested";
    if (c.folderExists) {
        fs::create_directories(folder);
    }
    if (c.kept) {
        WriteWithMode(folder / NAME, c.kept, 0644);
    }
    if (c.leftover) {
        // Open to everybody on purpose: the new secret must end up with mode 0600 even if a file
        // with wider rights already has the temporary name.
        WriteWithMode(folder / (NAME + ".tmp"), c.leftover, 0666);
    }
    int calls = 0;
    const std::string secret = LoadOrCreateSecretFile(folder, NAME, IsSecret, [&] {
        ++calls;
        return std::string("okNEW1");
    });
    EXPECT_EQ(secret, c.expected);
    EXPECT_EQ(calls, c.made ? 1 : 0);
    // A new secret is stored with a line break after it, while a kept file must stay the same byte
    // for byte, with or without one.
    EXPECT_EQ(Contents(folder / NAME), c.made ? std::string(c.expected) + "\n" : std::string(c.kept));
    if (c.made) {
        EXPECT_EQ(ModeOf(folder / NAME), 0600u);
    }
    EXPECT_FALSE(fs::exists(folder / (NAME + ".tmp")));
}

// The leftover okHALF would pass IsSecret, so that case shows that a temporary file is discarded
// and not taken as the secret. The word spoilt has the right length but the wrong beginning.
INSTANTIATE_TEST_SUITE_P(
    Cases, SecretFileCase,
    testing::Values(Case{"NoFolderYet", false, nullptr, nullptr, "okNEW1", true},
                    Case{"NoFileYet", true, nullptr, nullptr, "okNEW1", true},
                    Case{"ValidKept", true, "okOLD1\n", nullptr, "okOLD1", false},
                    Case{"ValidKeptWithoutLineBreak", true, "okOLD1", nullptr, "okOLD1", false},
                    Case{"InvalidKept", true, "spoilt\n", nullptr, "okNEW1", true},
                    Case{"EmptyKept", true, "", nullptr, "okNEW1", true},
                    Case{"LeftoverOfAnEarlierAttempt", true, nullptr, "okHALF", "okNEW1", true}),
    [](const testing::TestParamInfo<Case>& param) { return std::string(param.param.name); });

TEST(SecretFile, ASecretThatCannotBeWrittenIsAnErrorNamingTheFile) {
    TempFolder temp;
    // A folder where the temporary file goes cannot be opened for writing, even by the superuser.
    fs::create_directories(temp.Path() / (NAME + ".tmp"));
    try {
        LoadOrCreateSecretFile(temp.Path(), NAME, IsSecret, [] { return std::string("okNEW1"); });
        FAIL() << "no error";
    } catch (const std::runtime_error& error) {
        EXPECT_EQ(std::string(error.what()), "cannot write " + (temp.Path() / (NAME + ".tmp")).string());
    }
    // The failure must not leave an empty or partial secret under the final name.
    EXPECT_FALSE(fs::exists(temp.Path() / NAME));
}

// The system's calls, except that opening or reading the secret's file fails.
class FailingSecretCalls : public Backends::Desktop::SystemCalls {
public:
    FailingSecretCalls(bool failOpen, int failure) : failOpen_(failOpen), failure_(failure) {}
    int Open(const char* path, int flags, mode_t mode) override {
        // O_RDONLY is 0 and cannot be tested as a bit, so the access mode is masked out and
        // compared. Opening for writing still works, so an attempt to replace the secret would get
        // through and be noticed by the test.
        if (failOpen_ && (flags & O_ACCMODE) == O_RDONLY) {
            errno = failure_;
            return -1;
        }
        return SystemCalls::Open(path, flags, mode);
    }
    ssize_t Read(int fd, void* buffer, std::size_t size) override {
        // One flag selects between two failures: if opening is not the one to fail, reading is.
        if (!failOpen_) {
            errno = failure_;
            return -1;
        }
        return SystemCalls::Read(fd, buffer, size);
    }

private:
    bool failOpen_;
    int failure_;
};

TEST(SecretFile, ASecretThatCannotBeReadNowIsKeptAndTheErrorNamesTheFile) {
    struct Failure {
        bool open;
        int error;
        const char* text;
    };
    for (const Failure& f :
         {Failure{true, EACCES, "Permission denied"}, Failure{false, EIO, "Input/output error"}}) {
        SCOPED_TRACE(f.text);
        TempFolder temp;
        WriteWithMode(temp.Path() / NAME, "okOLD1\n", 0600);
        FailingSecretCalls calls(f.open, f.error);
        int made = 0;
        try {
            LoadOrCreateSecretFile(
                temp.Path(), NAME, IsSecret,
                [&] {
                    ++made;
                    return std::string("okNEW1");
                },
                calls);
            ADD_FAILURE() << "no error";
        } catch (const std::runtime_error& error) {
            // The message has the same wording whether opening or reading failed; just the
            // system's text differs.
            EXPECT_EQ(std::string(error.what()), (temp.Path() / NAME).string() + " cannot open: " + f.text);
        }
        EXPECT_EQ(made, 0) << "a secret was made in place of one that could not be read";
        // The old secret is still there for a later start, when the trouble may have passed.
        EXPECT_EQ(Contents(temp.Path() / NAME), "okOLD1\n");
    }
}

TEST(SecretFile, AFolderThatCannotBeMadeIsAnError) {
    TempFolder temp;
    std::ofstream(temp.Path() / "plain") << "a file, not a folder";
    // A plain file stands where a parent folder is needed, so creating the folders fails with the
    // file system library's own exception.
    EXPECT_THROW(LoadOrCreateSecretFile(temp.Path() / "plain" / "data", NAME, IsSecret,
                                        [] { return std::string("okNEW1"); }),
                 fs::filesystem_error);
}

}  // namespace
