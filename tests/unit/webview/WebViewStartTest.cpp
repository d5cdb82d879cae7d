/*
 * Checks how a web view is started: its margins and settings, the date and boot parameters put on
 * the address, and the way packaged pages reach the cache before they load. Fixtures build on each
 * other, from a plain engine to real asset and cache folders and then to assets fetched through
 * the scripted HTTP sim. Tests set up the device, start the routine, step frames where files are
 * fetched, and then compare the view's calls, the log and the files on disk. Cases that need a
 * clean state build an engine of their own inside the loop.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/Log.h"
#include "unit/webview/WebViewFixture.h"
#include "webview/PackagedPageCache.h"

using namespace CoinShell;

namespace {

namespace fs = std::filesystem;
using Platform::Rect;
using Platform::WebViewMargins;
using WebViewTest::DATE_TEXT;
using WebViewTest::Escaped;
using WebViewTest::Fixture;

struct WebViewStart : Fixture {};

// A file that cannot be opened reads as an empty string, so a missing copy shows up as a text
// mismatch and not as an exception. Binary mode keeps the image bytes as they are.
std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Replaces the whole file. The temporary stream closes at the end of the statement, so the bytes
// are on disk before the code under test looks at them. The parent folder must already exist.
void WriteAll(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// The expected margins run left, top, right, bottom, while the safe area is given as x, y, width
// and height with y counted from the bottom of the screen.
struct MarginCase {
    const char* name;
    int width;
    int height;
    Rect safeArea;
    WebViewMargins expected;
};

TEST_F(WebViewStart, MarginsComeFromTheSafeAreaTruncatedTowardZero) {
    // In the last case the right edge lies at 1080 - 5.5, so the right margin is 5.5 and becomes
    // 5; the top edge lies at 2304.4, so 2400 - 2304.4 = 95.6 becomes 95. Rounding to nearest
    // would give 11, 96 and 21 for the left, top and bottom, so these numbers tell the two apart.
    const std::vector<MarginCase> cases = {
        {"full screen", 1080, 1920, {0, 0, 1080, 1920}, {0, 0, 0, 0, false}},
        {"notch of 96 px", 1080, 2400, {0, 0, 1080, 2304}, {0, 96, 0, 0, false}},
        {"fractional edges",
         1080,
         2400,
         {10.7f, 20.9f, 1080 - 10.7f - 5.5f, 2304.4f - 20.9f},
         {10, 95, 5, 20, false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A view is placed when it starts, so each case needs its own engine with the screen and
        // safe area set before the routine runs.
        Backends::Sim::SimEngine local;
        local.device.SetScreen(c.width, c.height);
        local.device.SetSafeArea(c.safeArea);
        auto& host = local.runtime().CreateObject("host").AddComponent<WebViewClient>();
        host.Url = "https://game.example/index.html";
        host.StartCoroutine(host.StartWebView());
        ASSERT_NE(local.webViews.Last(), nullptr);
        EXPECT_EQ(local.webViews.Last()->Margins(), c.expected);
    }
}

TEST_F(WebViewStart, CreatesAVisibleViewAtFullTextZoomBeforeLoading) {
    auto* view = Start("https://game.example/index.html");
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(client.webViewObject(), view->Owner());
    EXPECT_NE(view->Owner()->GetSceneObject().GetName(), hostObject.GetName());
    // The order matters as much as the calls: margins, zoom and visibility are all set before the
    // load, so the page never starts in a view that is not yet laid out.
    ASSERT_EQ(view->Calls().size(), 4u);
    EXPECT_EQ(view->Calls()[0], "margins 0,0,0,0");
    EXPECT_EQ(view->Calls()[1], "zoom 100");
    EXPECT_EQ(view->Calls()[2], "visible true");
    EXPECT_TRUE(view->Calls()[3].starts_with("load https://game.example/index.html?date="));
    const auto& options = view->Owner()->Options();
    EXPECT_FALSE(options.transparent);
    EXPECT_TRUE(options.zoom);
    EXPECT_EQ(options.userAgent, "");
    EXPECT_FALSE(options.separated);
}

TEST_F(WebViewStart, WebAddressesAreDecoratedAndLoadedWithEscapedSpaces) {
    struct Case {
        std::string url;
        std::string separator;
    };
    // An address without a query gets a question mark before the date, and one that already has a
    // query gets an ampersand, so lang=ja stays a parameter of its own.
    for (const Case& c :
         {Case{"https://game.example/index.html", "?"}, Case{"http://game.example/?lang=ja", "&"}}) {
        SCOPED_TRACE(c.url);
        Backends::Sim::SimEngine local;
        auto& host = local.runtime().CreateObject("host").AddComponent<WebViewClient>();
        local.device.SetLocalTime(WebViewTest::ClockReading());
        host.Url = c.url;
        host.StartCoroutine(host.StartWebView());
        ASSERT_EQ(local.webViews.Last()->Loads().size(), 1u);
        const std::string& loaded = local.webViews.Last()->Loads()[0];
        const std::string decorated = c.url + c.separator + "date=" + DATE_TEXT + "&boot=app";
        EXPECT_EQ(loaded, Escaped(decorated));
        EXPECT_EQ(loaded.find(' '), std::string::npos);
        // The log keeps the address as it was before escaping: the space between date and time
        // stays a space there, while the view receives %20.
        EXPECT_EQ(local.log.Count("LoadURL: " + decorated), 1u);
    }
}

TEST_F(WebViewStart, TheDecorationGoesBeforeTheFragment) {
    struct Case {
        std::string url;
        std::string prefix;
        std::string suffix;
    };
    // The address is split at its first # and the parameters go in front of it. In the second case
    // the question mark inside #part?x=1 belongs to the fragment and must not count as a query;
    // the one before lang=ja does, hence the ampersand. In the third, a bare # is kept although
    // nothing follows it.
    for (const Case& c : {Case{"https://game.example/index.html#level2",
                               "https://game.example/index.html?date=", "&boot=app#level2"},
                          Case{"https://game.example/?lang=ja#part?x=1",
                               "https://game.example/?lang=ja&date=", "&boot=app#part?x=1"},
                          Case{"https://game.example/#", "https://game.example/?date=", "&boot=app#"}}) {
        SCOPED_TRACE(c.url);
        Backends::Sim::SimEngine local;
        auto& host = local.runtime().CreateObject("host").AddComponent<WebViewClient>();
        local.device.SetLocalTime(WebViewTest::ClockReading());
        host.Url = c.url;
        host.StartCoroutine(host.StartWebView());
        ASSERT_EQ(local.webViews.Last()->Loads().size(), 1u);
        EXPECT_EQ(local.webViews.Last()->Loads()[0], c.prefix + Escaped(DATE_TEXT) + c.suffix);
    }
}

TEST_F(WebViewStart, AnUnsetAddressEndsTheStartAfterTheViewIsPlacedAndBeforeAnyLoad) {
    auto* view = Start("");
    ASSERT_NE(view, nullptr);
    // The empty address is only noticed after the view has been set up, so the three placement
    // calls are made and no load follows them.
    EXPECT_EQ(view->Calls(), (std::vector<std::string>{"margins 0,0,0,0", "zoom 100", "visible true"}));
    EXPECT_EQ(sim.log.Count("WebViewClient.Url is not set"), 1u);
    EXPECT_EQ(sim.log.CountContaining("LoadURL: "), 0u);
}

// A folder pair of packaged assets and cache, removed after the test.
struct PackagedFixture : Fixture {
    // The process id and test name keep runs side by side out of each other's folders. The spaces
    // here and in the cache folder's name are deliberate: they make the tests fail if the file
    // address is not escaped.
    fs::path root =
        fs::temp_directory_path() / ("coin webview " + std::to_string(::getpid()) + "-" +
                                     ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::path assets = root / "assets";
    fs::path cache = root / "cache dir";

    void SetUp() override {
        fs::create_directories(assets);
        fs::create_directories(cache);
        // The length is passed because the text holds a zero byte, at which a plain literal would
        // be cut. It counts 2 bytes, then 6 for the space and image, 1 for the zero and 5 for
        // bytes, which makes 14.
        WriteAll(assets / "index.jpg", std::string("\xff\xd8 image\0bytes", 14));
        WriteAll(assets / "index.js", "console.log('game');");
        WriteAll(assets / "index.html", "<html>game</html>");
        sim.device.SetAssetFolder(assets.string());
        // This cache folder ends in a slash while other tests pass it without one. Both forms have
        // to give the same file address, with no doubled slash.
        sim.device.SetCacheFolder(cache.string() + "/");
    }
    void TearDown() override { fs::remove_all(root); }
};

TEST_F(PackagedFixture, CopiesThePackagedFilesAndLoadsTheCachedPage) {
    auto* view = Start("index.html?lang=ja");
    for (const char* name : {"index.jpg", "index.js", "index.html"}) {
        EXPECT_EQ(ReadAll(cache / name), ReadAll(assets / name)) << name;
    }
    ASSERT_EQ(view->Loads().size(), 1u);
    std::string prefix = Escaped("file://" + (cache / "index.html").string() + "?lang=ja&date=");
    EXPECT_EQ(view->Loads()[0], prefix + Escaped(DATE_TEXT) + "&boot=app");
    // Exactly three files: a set copied straight from a folder leaves no record of completeness
    // beside it, unlike a set fetched from an address.
    EXPECT_EQ(std::distance(fs::directory_iterator(cache), fs::directory_iterator()), 3);
}

TEST_F(PackagedFixture, APackagedPageWithAFragmentKeepsItAfterTheDecoration) {
    auto* view = Start("index.html#level2");
    ASSERT_EQ(view->Loads().size(), 1u);
    std::string prefix = Escaped("file://" + (cache / "index.html").string() + "?date=");
    EXPECT_EQ(view->Loads()[0], prefix + Escaped(DATE_TEXT) + "&boot=app#level2");
}

// The scheme is matched with regard to case, so HTTPS in capitals is taken as the name of a
// packaged page. The image is then looked for beside that page, under the asset folder, and is
// requested over HTTP because the joined path itself contains an address.
TEST_F(PackagedFixture, SchemesInCapitalsTakeThePackagedRoute) {
    auto* view = Start("HTTPS://game.example/index.html");
    EXPECT_TRUE(view->Loads().empty());
    ASSERT_FALSE(sim.http.Requested().empty());
    EXPECT_EQ(sim.http.Requested()[0], assets.string() + "/HTTPS://game.example/index.jpg");
}

TEST_F(PackagedFixture, AFolderThatIsAnAddressIsFetchedOneFilePerFrameWithThePageLast) {
    const std::string folder = "jar:file:///data/app.apk!/assets";
    sim.device.SetAssetFolder(folder);
    sim.http.Script(folder + "/index.jpg", "jpg bytes");
    sim.http.Script(folder + "/index.js", "js bytes");
    sim.http.Script(folder + "/index.html", "html bytes");
    auto* view = Start("index.html");

    const std::vector<std::string> names = {"index.jpg", "index.js", "index.html"};
    // Start already sends the first request, so i steps are followed by i + 1 requests. Each step
    // takes in one answer and asks for the next file; the third step takes in the page, stores all
    // three files and loads the copy.
    for (size_t i = 0; i < names.size(); ++i) {
        ASSERT_EQ(sim.http.Requested().size(), i + 1);
        EXPECT_EQ(sim.http.Requested()[i], folder + "/" + names[i]);
        // No copy is replaced before every file has arrived.
        for (const auto& name : names) {
            EXPECT_FALSE(fs::exists(cache / name)) << name;
        }
        EXPECT_TRUE(view->Loads().empty());
        sim.Step();
    }
    EXPECT_EQ(ReadAll(cache / "index.jpg"), "jpg bytes");
    EXPECT_EQ(ReadAll(cache / "index.js"), "js bytes");
    EXPECT_EQ(ReadAll(cache / "index.html"), "html bytes");
    ASSERT_EQ(view->Loads().size(), 1u);
    EXPECT_TRUE(
        view->Loads()[0].starts_with(Escaped("file://" + (cache / "index.html").string() + "?date=")));
}

// A copy that cannot be read or written ends the start with the file named, the page unloaded and
// the label shown; the other copies are left as the failure found them.
TEST_F(PackagedFixture, AFailedReadOrWriteOfAPackagedFileEndsTheStartNamingTheFile) {
    // The arm functions are plain function pointers, so their lambdas cannot capture and receive
    // the folders as arguments. The reason texts are built in the test body, where the fixture's
    // paths are at hand.
    struct Case {
        const char* name;
        void (*arm)(Backends::Sim::SimDevice& device, const fs::path& assets, const fs::path& cache);
        std::string reason;
        std::vector<std::string> copied;
    };
    const Case cases[] = {
        {"the image cannot be read",
         [](Backends::Sim::SimDevice& device, const fs::path&, const fs::path&) {
             // No path is given, so the failure hits the first read, which is the image, and
             // nothing has been copied by then.
             device.FailNextRead(std::errc::io_error);
         },
         "Could not read " + (assets / "index.jpg").string() + ": Input/output error",
         {}},
        {"the script cannot be written",
         [](Backends::Sim::SimDevice& device, const fs::path&, const fs::path& c) {
             // With a path given, the image is still written first and only the script fails. The
             // expected list of copies shows that order.
             device.FailNextWrite(std::errc::no_space_on_device, (c / "index.js").string());
         },
         "Could not write " + (cache / "index.js").string(),
         {"index.jpg"}},
        // A folder opens but cannot be read: the failure still names the file and the reason.
        {"the script is a folder",
         [](Backends::Sim::SimDevice&, const fs::path& a, const fs::path&) {
             // The asset folder is not rebuilt between cases, so this change would carry over into
             // a case placed after it. Keep it last.
             fs::remove(a / "index.js");
             fs::create_directory(a / "index.js");
         },
         "Could not read " + (assets / "index.js").string() + ": Is a directory",
         {"index.jpg"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(cache);
        fs::create_directories(cache);
        Backends::Sim::SimEngine local;
        local.device.SetAssetFolder(assets.string());
        local.device.SetCacheFolder(cache.string());
        c.arm(local.device, assets, cache);
        auto& label = local.runtime().CreateObject("TextLoadError").AddComponent<Engine::Text>();
        label.GetSceneObject().SetActive(false);
        auto& host = local.runtime().CreateObject("host").AddComponent<WebViewClient>();
        host.textLoadError = &label;
        host.Url = "index.html";
        host.StartCoroutine(host.StartWebView());
        EXPECT_TRUE(local.webViews.Last()->Loads().empty());
        EXPECT_EQ(local.log.Count("The page index.html could not be loaded: " + c.reason), 1u);
        EXPECT_TRUE(label.GetSceneObject().IsActiveSelf());
        EXPECT_NE(label.GetText().find(c.reason), std::string::npos);
        std::vector<std::string> copied;
        for (const auto& entry : fs::directory_iterator(cache)) {
            copied.push_back(entry.path().filename().string());
        }
        // The folder is listed in no fixed order. The comparison holds because no case leaves more
        // than one file.
        EXPECT_EQ(copied, c.copied);
        // A failed copy from a folder ends the routine for good. Only failed fetches are tried
        // again later.
        EXPECT_EQ(local.runtime().LiveRoutineCount(), 0u);
    }
}

// Packaged files fetched from an address, with a record of what the host client is told.
struct FetchedFixture : PackagedFixture {
    const std::string folder = "jar:file:///data/app.apk!/assets";
    std::vector<bool> notices;

    // The base setup points the device at the asset folder on disk, so the address has to be set
    // after it or the fetch route would not be taken.
    void SetUp() override {
        PackagedFixture::SetUp();
        sim.device.SetAssetFolder(folder);
        client.onWaitingForPageFiles = [this](bool waiting) { notices.push_back(waiting); };
    }
    // Each body is the tag and the file name, so a copy shows which start it came from, and tags
    // of equal length give files of equal size.
    void ScriptAll(const std::string& tag) {
        for (const char* name : {"index.jpg", "index.js", "index.html"}) {
            sim.http.Script(folder + "/" + name, tag + " " + name);
        }
    }
    // The image is the first file of a round, so a rise in its count marks the start of a new
    // round.
    size_t Requests(const std::string& name) const {
        return static_cast<size_t>(
            std::count(sim.http.Requested().begin(), sim.http.Requested().end(), folder + "/" + name));
    }
};

TEST_F(FetchedFixture, AFailedFetchWithoutACompleteCopyShowsTheNoticeAndRetriesWithBackoff) {
    // This copy has no record and no companions, so it does not count as a usable set: the start
    // has to wait for the server and must leave the file alone meanwhile.
    WriteAll(cache / "index.js", "good copy");
    ScriptAll("new");
    // Scripting an address again replaces its earlier answer. The body of the 404 must not end up
    // in the cache, which the check for the good copy covers.
    sim.http.Script(folder + "/index.js", Backends::Sim::SimHttp::Response{404, {'n', 'o'}, "", 0});
    // Real time paces the retries: a stopped game clock must not stop them.
    sim.SetTimeScale(0);
    auto* view = Start("index.html");
    std::vector<double> retries;
    while (retries.size() < 7) {
        const size_t before = Requests("index.jpg");
        sim.Step();
        if (Requests("index.jpg") > before) {
            retries.push_back(sim.runtime().RealTime());
        }
        // Bounds the loop if the retries stop coming. The seven waits add up to 91 s, well under
        // the limit.
        ASSERT_LT(sim.runtime().RealTime(), 200.0);
    }
    const double expected[] = {1, 2, 4, 8, 16, 30, 30};
    double previous = 0;
    for (size_t i = 0; i < retries.size(); ++i) {
        // The gap is measured from one image request to the next, so it also holds the frames
        // spent fetching the image and the script before the round fails. The three frames of
        // tolerance allow for these.
        EXPECT_NEAR(retries[i] - previous, expected[i], 3 * Backends::Sim::SimEngine::FRAME) << "retry " << i;
        previous = retries[i];
    }
    EXPECT_EQ(Requests("index.html"), 0u) << "a round ends at its first failure";
    EXPECT_EQ(ReadAll(cache / "index.js"), "good copy");
    EXPECT_FALSE(fs::exists(cache / "index.jpg"));
    EXPECT_TRUE(view->Loads().empty());
    ASSERT_FALSE(notices.empty());
    EXPECT_TRUE(notices.back());
    // The loop ends as the seventh retry asks for its image. With the first round that makes eight
    // begun, of which seven have reached the failing script.
    EXPECT_EQ(sim.log.Count("Could not fetch " + folder + "/index.js: HTTP 404"), 7u);

    sim.http.Script(folder + "/index.js", "new index.js");
    // Longer than the largest wait, so the load is due whether the round under way or the one
    // after it meets the new answer.
    sim.Advance(31);
    ASSERT_EQ(view->Loads().size(), 1u);
    EXPECT_EQ(ReadAll(cache / "index.js"), "new index.js");
    EXPECT_EQ(ReadAll(cache / "index.html"), "new index.html");
    EXPECT_FALSE(notices.back());
    EXPECT_EQ(sim.runtime().LiveRoutineCount(), 0u);
}

TEST_F(FetchedFixture, NoRetryWhileTheDeviceIsOffline) {
    sim.http.Script(folder + "/index.jpg",
                    Backends::Sim::SimHttp::Response{0, {}, "Network is unreachable", 0});
    Start("index.html");
    sim.Step();
    ASSERT_EQ(Requests("index.jpg"), 1u);
    sim.device.SetReachability(Platform::NetworkReachability::NotReachable);
    // Far beyond the 30 s limit on waits, so a retry held back only by its timer would have been
    // sent.
    sim.Advance(120);
    EXPECT_EQ(Requests("index.jpg"), 1u);
    ScriptAll("back");
    sim.device.SetReachability(Platform::NetworkReachability::ReachableViaLocalAreaNetwork);
    // Room for one frame to notice the network and three to fetch the files. The count of two
    // image requests shows that the time offline did not pile up retries.
    sim.StepFrames(4);
    EXPECT_EQ(Requests("index.jpg"), 2u);
    EXPECT_EQ(sim.webViews.Last()->Loads().size(), 1u);
}

TEST_F(FetchedFixture, ACompleteCopyFromAnEarlierStartIsLoadedWithAWarningWhenTheFetchFails) {
    ScriptAll("first");
    Start("index.html");
    sim.StepFrames(3);
    ASSERT_EQ(sim.webViews.Last()->Loads().size(), 1u);

    struct Case {
        const char* name;
        void (*change)(const fs::path& cache);
        bool loads;
    };
    // The three refused cases each break a different condition: the record must exist, every copy
    // must have its recorded size, and no copy may be missing. For the size case, the script was
    // 14 bytes long and is now 1.
    const Case cases[] = {
        {"untouched", [](const fs::path&) {}, true},
        // A start that stopped while it replaced the copies: some are new, and the record is gone.
        {"replaced in part",
         [](const fs::path& c) {
             fs::remove(c / "index.html.complete");
             WriteAll(c / "index.jpg", "second index.jpg");
         },
         false},
        {"a copy of another size", [](const fs::path& c) { WriteAll(c / "index.js", "x"); }, false},
        {"a copy missing", [](const fs::path& c) { fs::remove(c / "index.js"); }, false},
    };
    // Kept beside the cache and not inside it, so clearing the cache between cases leaves it
    // whole; the teardown removes both with the root folder.
    const fs::path kept = root / "kept";
    fs::copy(cache, kept);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The folder must be gone before the copy back, because fs::copy without options reports
        // an error when a file already exists.
        fs::remove_all(cache);
        fs::copy(kept, cache);
        c.change(cache);
        Backends::Sim::SimEngine next;
        next.device.SetAssetFolder(folder);
        next.device.SetCacheFolder(cache.string());
        // Only the image needs an answer, since the round ends when it fails.
        next.http.Script(folder + "/index.jpg", Backends::Sim::SimHttp::Response{503, {}, "", 0});
        auto& host = next.runtime().CreateObject("host").AddComponent<WebViewClient>();
        std::vector<bool> told;
        host.onWaitingForPageFiles = [&told](bool waiting) { told.push_back(waiting); };
        host.Url = "index.html";
        host.StartCoroutine(host.StartWebView());
        next.StepFrames(3);
        const auto& loads = next.webViews.Last()->Loads();
        if (c.loads) {
            ASSERT_EQ(loads.size(), 1u);
            EXPECT_TRUE(loads[0].starts_with(Escaped("file://" + (cache / "index.html").string() + "?")));
            EXPECT_EQ(next.log.Count("Loading the copy of index.html kept from an earlier start"), 1u);
            EXPECT_EQ(next.log.CountLevel(Platform::LogLevel::Warning), 1u);
            EXPECT_EQ(ReadAll(cache / "index.js"), "first index.js");
            // The host may never have been told to wait, or may have been told and then released.
            // What must not happen is that it is left waiting while a page loads.
            EXPECT_TRUE(told.empty() || !told.back());
        } else {
            EXPECT_TRUE(loads.empty());
            ASSERT_FALSE(told.empty());
            EXPECT_TRUE(told.back());
        }
    }
}

// A fetched set that cannot be stored whole is never loaded, now or at a later start: the record of
// the complete set is removed before the first copy is replaced and written after the last, and the
// failure names the file it stopped at.
TEST_F(FetchedFixture, AFetchedSetThatCannotBeStoredWholeIsNotLoadedNowOrLater) {
    struct Case {
        const char* name;
        void (*arm)(Backends::Sim::SimDevice& device, const fs::path& cache);
        std::string reason;
        // Which start each copy is from after the failure, and whether the copies still count as one
        // complete set. Both starts fetch files of the same sizes, so only the record tells them apart.
        std::vector<std::string> after;
        // Asked of the cache after the failure, apart from whether this start loaded anything: in
        // the first case the old set stays complete although this start ends with an error.
        bool complete;
    };
    const Case cases[] = {
        {"the old record cannot be removed",
         [](Backends::Sim::SimDevice& device, const fs::path&) {
             // The record is removed before any copy is touched, so a failure here leaves the old
             // files and their record as they were.
             device.FailNextRemove(std::errc::read_only_file_system);
         },
         "Could not write " + (cache / "index.html.complete").string() + ": Read-only file system",
         {"old", "old", "old"},
         true},
        {"the script cannot be written",
         [](Backends::Sim::SimDevice& device, const fs::path& c) {
             // Copies are replaced in the order image, script, page, so the image is already new
             // while the other two are old. The record is gone by then, which keeps this mixed set
             // from being loaded.
             device.FailNextWrite(std::errc::no_space_on_device, (c / "index.js").string());
         },
         "Could not write " + (cache / "index.js").string() + ": No space left on device",
         {"new", "old", "old"},
         false},
        {"the new record cannot be written",
         [](Backends::Sim::SimDevice& device, const fs::path& c) {
             // All three copies are new and sound, but without the record they cannot be told from
             // a partly replaced set, so they count as incomplete.
             device.FailNextWrite(std::errc::no_space_on_device, (c / "index.html.complete").string());
         },
         "Could not write " + (cache / "index.html.complete").string() + ": No space left on device",
         {"new", "new", "new"},
         false},
    };
    const std::vector<std::string> names = {"index.jpg", "index.js", "index.html"};
    // Three frames bring in the three files, and the last of them also stores the set, so success
    // or failure is settled when this returns.
    const auto start = [&](Backends::Sim::SimEngine& engine, const std::string& tag) {
        engine.device.SetAssetFolder(folder);
        engine.device.SetCacheFolder(cache.string());
        for (const auto& name : names) {
            engine.http.Script(folder + "/" + name, tag + " " + name);
        }
        auto& host = engine.runtime().CreateObject("host").AddComponent<WebViewClient>();
        host.Url = "index.html";
        host.StartCoroutine(host.StartWebView());
        engine.StepFrames(3);
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(cache);
        fs::create_directories(cache);
        {
            // The inner block ends this engine before the next one starts, as when the app is
            // closed and opened again; only the files in the cache carry over.
            Backends::Sim::SimEngine earlier;
            start(earlier, "old");
            ASSERT_EQ(earlier.webViews.Last()->Loads().size(), 1u);
        }
        Backends::Sim::SimEngine later;
        // Armed before the start, because the files are stored within the frames that start steps
        // through.
        c.arm(later.device, cache);
        start(later, "new");
        EXPECT_TRUE(later.webViews.Last()->Loads().empty());
        EXPECT_EQ(later.log.Count("The page index.html could not be loaded: " + c.reason), 1u);
        // A failure to store ends the routine at once, where a failed fetch would have left it
        // waiting for another round.
        EXPECT_EQ(later.runtime().LiveRoutineCount(), 0u);
        for (size_t i = 0; i < names.size(); ++i) {
            EXPECT_EQ(ReadAll(cache / names[i]), c.after[i] + " " + names[i]) << names[i];
        }
        // A new cache object is built on the folder, so the answer comes from what is on disk, as
        // it would at a later start.
        EXPECT_EQ(Sorvani::MiniGame::Coin::PackagedPageCache(later.device, cache.string(), "index.html")
                      .IsComplete(),
                  c.complete);
    }
}

TEST_F(PackagedFixture, AMissingPackagedFileIsNamedWithThePageAndShown) {
    auto& label = sim.runtime().CreateObject("TextLoadError").AddComponent<Engine::Text>();
    label.GetSceneObject().SetActive(false);
    client.textLoadError = &label;
    fs::remove(assets / "index.js");
    auto* view = Start("index.html?lang=ja");
    EXPECT_TRUE(view->Loads().empty());
    // The page is copied last, so a missing script stops the work before the page is written.
    EXPECT_FALSE(fs::exists(cache / "index.html"));
    const std::string reason =
        "Could not read " + (assets / "index.js").string() + ": No such file or directory";
    // The message names the page as it was set, query included, but without the date and boot
    // parameters, and then the file that failed.
    EXPECT_EQ(sim.log.Count("The page index.html?lang=ja could not be loaded: " + reason), 1u);
    EXPECT_TRUE(label.GetSceneObject().IsActiveSelf());
    EXPECT_NE(label.GetText().find("index.html?lang=ja"), std::string::npos);
    EXPECT_EQ(sim.runtime().LiveRoutineCount(), 0u);
}

}  // namespace
