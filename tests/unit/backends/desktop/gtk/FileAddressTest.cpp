#include <glib.h>
#include <gtest/gtest.h>

#include <string>

#include "engine/PageTrust.h"

using namespace CoinShell;

namespace {

// The engine's escape, which a backend without one of its own uses, is GLib's: an address built by
// either is the same text, so the trusted prefix agrees with the loaded page whichever built it.
TEST(FileAddress, TheEnginesEscapeIsGLibsForEveryByte) {
    std::string every = "/";
    for (int byte = 1; byte < 256; ++byte) {
        if (byte != '/') {
            every.push_back(static_cast<char>(byte));
        }
    }
    for (const std::string& path : {std::string("/tmp/a b/é/%41/^/#/?/index.html"), every}) {
        char* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
        ASSERT_NE(uri, nullptr);
        EXPECT_EQ(Engine::PageTrust::FileAddress(path), uri);
        g_free(uri);
    }
}

}  // namespace
