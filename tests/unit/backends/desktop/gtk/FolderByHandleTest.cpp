/*
 * Checks that a folder whose name isn't valid UTF-8 can be reached by an ASCII name going through
 * an open descriptor, while a valid name is returned unchanged. Names are compared by the folder
 * they lead to.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "backends/desktop/gtk/FolderByHandle.h"

using namespace CoinShell;

namespace {

using Backends::Desktop::Gtk::FolderByHandle;
namespace fs = std::filesystem;

// Device and inode together identify a folder whatever path leads to it. A path that can't be
// examined counts as different.
bool SameFolder(const std::string& a, const std::string& b) {
    struct stat first {};
    struct stat second {};
    return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 &&
           first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

TEST(FolderByHandleTest, AFolderThatIsNotUtf8IsReachedByAnAsciiNameOfTheSameFolder) {
    const fs::path root = fs::temp_directory_path() / ("folder-by-handle-" + std::to_string(::getpid()));
    // C3 A9 is valid UTF-8 for é; the byte FF in the other names never occurs in UTF-8.
    const std::string plain = (root / "caf\xC3\xA9").string();
    const std::string other = (root / "bytes-\xFF\xFE").string();
    const std::string second = (root / "more-\xFF").string();
    fs::create_directories(plain);
    fs::create_directories(other);
    fs::create_directories(second);

    FolderByHandle folders;
    EXPECT_EQ(folders.NameOf(plain).Value(), plain);

    const std::string name = folders.NameOf(other).Value();
    EXPECT_EQ(name.rfind("/proc/" + std::to_string(::getpid()) + "/fd/", 0), 0u) << name;
    EXPECT_TRUE(SameFolder(name, other));
    EXPECT_EQ(folders.NameOf(other).Value(), name) << "the same folder is not opened twice";

    // Another folder takes the handle's place, and one that cannot be opened has no name.
    const std::string next = folders.NameOf(second).Value();
    EXPECT_TRUE(SameFolder(next, second));
    // Never created, so opening it fails and the system's error must come through.
    const auto gone = folders.NameOf((root / "gone-\xFF").string());
    ASSERT_TRUE(gone.IsError());
    EXPECT_EQ(gone.GetError().code, std::errc::no_such_file_or_directory);

    fs::remove_all(root);
}

}  // namespace
