/*
 * Puts something other than a regular file where the data folder's files are expected, and checks
 * both PosixFiles and LoadOrCreateSecretFile against it. The first test makes its calls in a child
 * process with a time limit, since opening a FIFO can wait for its other end forever. The second
 * test lays links that point into another folder and then looks at what has been created on either
 * side.
 */
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "ChildProcess.h"
#include "TempFolder.h"
#include "backends/desktop/PosixFiles.h"
#include "backends/desktop/SecretFile.h"

using namespace CoinShell;

namespace {

namespace fs = std::filesystem;
using Backends::Desktop::LoadOrCreateSecretFile;
using Backends::Desktop::PosixFiles;

// A FIFO, a folder and a socket where a file is expected.
void MakeOddFile(const fs::path& path, int kind) {
    if (kind == 0) {
        ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    } else if (kind == 1) {
        fs::create_directory(path);
    } else {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // sun_path is a short fixed array; the strict comparison leaves room for the closing NUL.
        ASSERT_LT(path.string().size(), sizeof address.sun_path);
        std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
        // bind makes the socket's entry in the file system, and that entry stays when the
        // descriptor is closed.
        ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        ::close(fd);
    }
}

TEST(DataFolderFiles, AFifoFolderOrSocketInPlaceOfAFileIsRefusedWithoutBlocking) {
    for (int kind = 0; kind < 3; ++kind) {
        SCOPED_TRACE("kind " + std::to_string(kind));
        TempFolder folder;
        const fs::path path = folder.Path() / "light-key-extension";
        MakeOddFile(path, kind);
        // The child reports through its exit status, because an expectation that failed there
        // would not reach this process: 0 is the right refusal, 3 another answer, 5 an exception,
        // and -1 comes from the time limit.
        const int read = RunInChild(
            [&] {
                const auto bytes = PosixFiles().Read(path.string());
                return bytes.IsError() && bytes.GetError().code == PosixFiles::NotRegularFileError() ? 0 : 3;
            },
            2000);
        EXPECT_EQ(read, 0) << "PosixFiles::Read blocked (-1) or gave another answer";
        const int secret = RunInChild(
            [&] {
                // The check accepts any content and the maker would give "made", so a normal
                // return, status 3, means that the odd file was read or replaced.
                try {
                    LoadOrCreateSecretFile(
                        folder.Path(), "light-key-extension", [](const std::string&) { return true; },
                        [] { return std::string("made"); });
                } catch (const std::runtime_error& error) {
                    return std::string(error.what()) == path.string() + " cannot open: not a regular file"
                               ? 0
                               : 4;
                }
                return 3;
            },
            2000);
        EXPECT_EQ(secret, 0) << "the secret file blocked (-1), was replaced (3) or failed otherwise";
    }
}

TEST(DataFolderFiles, NoFileIsCreatedThroughALinkOfItsName) {
    TempFolder folder;
    TempFolder outside;
    // A dangling link in place of the part file and of the secret's temporary file.
    fs::create_symlink(outside.Path() / "page", folder.Path() / "page.html.part");
    // The targets do not exist, so opening one of these names for creation and following the link
    // would make a file in the outside folder.
    fs::create_symlink(outside.Path() / "secret", folder.Path() / "attribution-device-id.tmp");
    const std::uint8_t bytes[] = {'h', 'i'};
    EXPECT_TRUE(PosixFiles().WriteAtomically((folder.Path() / "page.html").string(), bytes).Ok());
    // The check refuses all content, so the result has to come from the maker.
    EXPECT_EQ(LoadOrCreateSecretFile(
                  folder.Path(), "attribution-device-id", [](const std::string&) { return false; },
                  [] { return std::string("id"); }),
              "id");
    EXPECT_TRUE(fs::is_empty(outside.Path()));
    // symlink_status does not follow links, so a link that was renamed into place would fail here
    // even if it led to a regular file.
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(folder.Path() / "page.html")));
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(folder.Path() / "attribution-device-id")));
}

}  // namespace
