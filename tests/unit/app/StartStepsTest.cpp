/*
 * Tests two steps of the start that can stop it. CheckArguments turns the options into a screen
 * choice, and ResolveFolders turns the options and a home folder into the data, cache and log
 * locations. Both return either a value or a failure with a message and an exit status, so the
 * tests check which one they got before they look inside. The folder tests work under a temporary
 * home and change the environment of the process.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "ArgumentCheck.h"
#include "ShellFolders.h"

namespace fs = std::filesystem;
using namespace CoinShell::App;

namespace {

TEST(StartSteps, OptionsThatCannotBeUsedStopTheStartWithWhatIsWrong) {
    // Each case changes one option of otherwise default arguments, so the message can come only
    // from that option. The lambdas capture nothing, which lets them convert to plain function
    // pointers.
    const struct {
        const char* name;
        void (*set)(Arguments&);
        const char* message;
    } cases[] = {
        {"screenshot without exit", [](Arguments& a) { a.screenshot = "shot.png"; },
         "--screenshot needs --exit-after"},
        {"unknown store answer", [](Arguments& a) { a.storeAnswer = "approve,maybe"; },
         "unknown --store-answer approve,maybe (approve, cancel, defer, defer:<N>s, defer:<N>ms or a failure"
         " reason such as PaymentDeclined, or several separated by commas)"},
        {"unknown device", [](Arguments& a) { a.device = "nokia-3310"; },
         "unknown --device nokia-3310 (known: pixel-7, iphone-15, galaxy-s23, iphone-se)"},
        {"safe area of three numbers", [](Arguments& a) { a.safeArea = "1,2,3"; },
         "--safe-area expects L,T,R,B with four whole numbers, not 1,2,3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Arguments arguments;
        c.set(arguments);
        const StartResult<ScreenChoice> screen = CheckArguments(arguments);
        // Stops here if the arguments were accepted, because the lines below read the failure.
        ASSERT_FALSE(screen);
        EXPECT_EQ(screen.Failure().message, c.message);
        // Options that cannot be used end with status 2; a folder that cannot be made ends with 1,
        // as the folder tests check.
        EXPECT_EQ(screen.Failure().status, 2);
    }
}

TEST(StartSteps, AGivenSafeAreaReplacesTheDevicesOwn) {
    // GCC 12 at -O2 warns, wrongly, that the optional string set here may be read uninitialised.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
    Arguments arguments;
    arguments.device = "iphone-15";
    StartResult<ScreenChoice> phone = CheckArguments(arguments);
    ASSERT_TRUE(phone);
    EXPECT_EQ(phone->device->width, 393);
    // No safe area was given, so the insets are the device's own.
    EXPECT_EQ(phone->insets.top, 59);
    arguments.safeArea = "1,2,3,4";
    StartResult<ScreenChoice> given = CheckArguments(arguments);
    ASSERT_TRUE(given);
    // The device is still the chosen one: a given safe area replaces its insets but not its size.
    EXPECT_EQ(given->device->height, 852);
    // Comparing arrays checks all four sides at once and would show a swapped order. The extra
    // parentheses protect the commas from the macro.
    EXPECT_EQ((std::array{given->insets.left, given->insets.top, given->insets.right, given->insets.bottom}),
              (std::array{1, 2, 3, 4}));
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
}

// Clears the three XDG variables before each test, so the folders follow from the given home and
// not from the account that runs the tests. They are cleared again afterwards because a failed
// ASSERT can leave a test while they are set.
struct FoldersTest : ::testing::Test {
    void SetUp() override {
        home = fs::temp_directory_path() / ("coin-start-" + std::to_string(getpid()));
        fs::remove_all(home);
        fs::create_directories(home);
        for (const char* name : {"XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"}) {
            unsetenv(name);
        }
    }
    void TearDown() override {
        for (const char* name : {"XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"}) {
            unsetenv(name);
        }
        fs::remove_all(home);
    }
    fs::path home;
};

TEST_F(FoldersTest, EachFolderIsMadeAndOneThatCannotBeIsNamed) {
    Arguments arguments;
    // Asks for a log file in the state folder; without it no log file is chosen, as the next test
    // shows.
    arguments.stateLog = true;
    StartResult<ShellFolders> made = ResolveFolders(arguments, home);
    ASSERT_TRUE(made);
    EXPECT_EQ(made->data, home / ".local/share/coin-shell");
    EXPECT_EQ(made->cache, home / ".cache/coin-shell");
    EXPECT_EQ(made->logFile, (home / ".local/state/coin-shell/log").string());
    // The folders must exist on return, not just be named. For the log only its folder is checked.
    EXPECT_TRUE(fs::is_directory(made->data) && fs::is_directory(made->cache) &&
                fs::is_directory(home / ".local/state/coin-shell"));

    // A file where the data folder belongs is named, though the cache folder could be made.
    std::ofstream(home / "data-file") << "in the way";
    // The data folder would be data-file/coin-shell, below a plain file, so making it fails with
    // "Not a directory".
    setenv("XDG_DATA_HOME", (home / "data-file").c_str(), 1);
    StartResult<ShellFolders> noData = ResolveFolders(arguments, home);
    // Unset before the result is checked, so the rest of the test does not inherit it.
    unsetenv("XDG_DATA_HOME");
    ASSERT_FALSE(noData);
    EXPECT_EQ(noData.Failure().message, "cannot create the data folder " +
                                            (home / "data-file/coin-shell").string() +
                                            ": Not a directory; make it a writable folder or choose another "
                                            "with --data-dir");

    // A file where the cache folder of a data folder belongs: the data folder is made, the cache is named.
    arguments.dataDir = (home / "d").string();
    // The data folder exists already, which leaves the cache folder inside it as the only thing
    // that can fail.
    fs::create_directories(home / "d");
    std::ofstream(home / "d" / "cache") << "in the way";
    StartResult<ShellFolders> refused = ResolveFolders(arguments, home);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.Failure().status, 1);
    EXPECT_EQ(refused.Failure().message, "cannot create the cache folder " + (home / "d" / "cache").string() +
                                             ": Not a directory; make it a writable folder or choose another "
                                             "with --data-dir");
}

TEST_F(FoldersTest, OnlyTheFoldersInUseWarnOfTheirVariables) {
    for (const char* name : {"XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"}) {
        setenv(name, "relative", 1);
    }
    Arguments arguments;
    StartResult<ShellFolders> own = ResolveFolders(arguments, home);
    ASSERT_TRUE(own);
    // Without a data folder option the data and cache variables are both consulted, and each
    // relative value gives a warning. No state log was asked for, so the third variable is not
    // mentioned.
    EXPECT_EQ(own->warnings.size(), 2u);
    EXPECT_EQ(own->logFile, std::nullopt);

    arguments.dataDir = (home / "d").string();
    arguments.stateLog = true;
    StartResult<ShellFolders> given = ResolveFolders(arguments, home);
    ASSERT_TRUE(given);
    // The given data folder also holds the cache, so neither of those variables matters now. The
    // state log does not follow the data folder and still depends on XDG_STATE_HOME, which leaves
    // one warning.
    ASSERT_EQ(given->warnings.size(), 1u);
    EXPECT_EQ(given->warnings[0], "XDG_STATE_HOME=relative is not an absolute path and is ignored; using " +
                                      (home / ".local/state").string());
    EXPECT_EQ(given->cache, home / "d" / "cache");
}

}  // namespace
