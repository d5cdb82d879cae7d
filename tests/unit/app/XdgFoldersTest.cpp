/*
 * Checks how the value of an XDG variable and the default below the home folder become one base
 * path. Each row of the table pairs a value with the path and the warning it must lead to.
 */
#include "XdgFolders.h"

#include <gtest/gtest.h>

using namespace CoinShell;

namespace {

using App::XdgBaseFolder;

TEST(XdgFolders, ARelativeOrEmptyValueIsIgnoredAndOnlyARelativeOneIsWarnedOf) {
    const struct {
        const char* value;
        const char* path;
        bool warned;
    } cases[] = {
        {nullptr, "/home/u/.local/share", false}, {"", "/home/u/.local/share", false},
        {"/srv/data", "/srv/data", false},        {"data", "/home/u/.local/share", true},
        {"./data", "/home/u/.local/share", true}, {"~/data", "/home/u/.local/share", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value ? c.value : "(unset)");
        // The value is an argument, so the test leaves its own environment alone; a null pointer
        // stands for an unset variable.
        const auto folder = XdgBaseFolder("XDG_DATA_HOME", c.value, "/home/u", ".local/share");
        EXPECT_EQ(folder.path, c.path);
        EXPECT_EQ(folder.warning.has_value(), c.warned);
        if (c.warned) {
            EXPECT_EQ(*folder.warning,
                      std::string("XDG_DATA_HOME=") + c.value +
                          " is not an absolute path and is ignored; using /home/u/.local/share");
        }
    }
}

}  // namespace
