#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/Log.h"
#include "unit/webview/WebViewFixture.h"

namespace {

namespace fs = std::filesystem;
using Engine::Rect;
using Engine::WebViewMargins;
using WebViewTest::Escaped;
using WebViewTest::Fixture;

struct WebViewStart : Fixture {};

std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteAll(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

struct MarginCase {
    const char* name;
    int width;
    int height;
    Rect safeArea;
    WebViewMargins expected;
};

TEST_F(WebViewStart, MarginsComeFromTheSafeAreaTruncatedTowardZero) {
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
        Engine::Sim::SimEngine local;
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
    for (const Case& c :
         {Case{"https://game.example/index.html", "?"}, Case{"http://game.example/?lang=ja", "&"}}) {
        SCOPED_TRACE(c.url);
        Engine::Sim::SimEngine local;
        auto& host = local.runtime().CreateObject("host").AddComponent<WebViewClient>();
        host.Url = c.url;
        std::string before = WebViewTest::GeneralDateTimeNow(local.culture);
        host.StartCoroutine(host.StartWebView());
        std::string after = WebViewTest::GeneralDateTimeNow(local.culture);
        ASSERT_EQ(local.webViews.Last()->Loads().size(), 1u);
        const std::string& loaded = local.webViews.Last()->Loads()[0];
        std::string decorated = c.url + c.separator + "date=" + before + "&boot=app";
        if (loaded != Escaped(decorated)) {
            decorated = c.url + c.separator + "date=" + after + "&boot=app";
        }
        EXPECT_EQ(loaded, Escaped(decorated));
        EXPECT_EQ(loaded.find(' '), std::string::npos);
        EXPECT_EQ(local.log.Count("LoadURL: " + decorated), 1u);
    }
}

TEST_F(WebViewStart, TheDecorationGoesBeforeTheFragment) {
    struct Case {
        std::string url;
        std::string prefix;
        std::string suffix;
    };
    for (const Case& c : {Case{"https://game.example/index.html#level2",
                               "https://game.example/index.html?date=", "&boot=app#level2"},
                          Case{"https://game.example/?lang=ja#part?x=1",
                               "https://game.example/?lang=ja&date=", "&boot=app#part?x=1"},
                          Case{"https://game.example/#", "https://game.example/?date=", "&boot=app#"}}) {
        SCOPED_TRACE(c.url);
        Engine::Sim::SimEngine local;
        auto& host = local.runtime().CreateObject("host").AddComponent<WebViewClient>();
        host.Url = c.url;
        dateBefore = WebViewTest::GeneralDateTimeNow(local.culture);
        host.StartCoroutine(host.StartWebView());
        dateAfter = WebViewTest::GeneralDateTimeNow(local.culture);
        ASSERT_EQ(local.webViews.Last()->Loads().size(), 1u);
        const std::string& loaded = local.webViews.Last()->Loads()[0];
        EXPECT_EQ(loaded, ExpectLoaded(loaded, c.prefix, c.suffix));
    }
}

TEST_F(WebViewStart, AnUnsetAddressEndsTheStartAfterTheViewIsPlacedAndBeforeAnyLoad) {
    auto* view = Start("");
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->Calls(), (std::vector<std::string>{"margins 0,0,0,0", "zoom 100", "visible true"}));
    EXPECT_EQ(sim.log.Count("WebViewClient.Url is not set"), 1u);
    EXPECT_EQ(sim.log.CountContaining("LoadURL: "), 0u);
}

// A folder pair of packaged assets and cache, removed after the test.
struct PackagedFixture : Fixture {
    fs::path root =
        fs::temp_directory_path() / ("coin webview " + std::to_string(::getpid()) + "-" +
                                     ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::path assets = root / "assets";
    fs::path cache = root / "cache dir";

    void SetUp() override {
        fs::create_directories(assets);
        fs::create_directories(cache);
        WriteAll(assets / "index.jpg", std::string("\xff\xd8 image\0bytes", 14));
        WriteAll(assets / "index.js", "console.log('game');");
        WriteAll(assets / "index.html", "<html>game</html>");
        sim.device.SetAssetFolder(assets.string());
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
    EXPECT_EQ(view->Loads()[0], ExpectLoaded(view->Loads()[0], prefix, "&boot=app"));
    EXPECT_EQ(std::distance(fs::directory_iterator(cache), fs::directory_iterator()), 3);
}

TEST_F(PackagedFixture, APackagedPageWithAFragmentKeepsItAfterTheDecoration) {
    auto* view = Start("index.html#level2");
    ASSERT_EQ(view->Loads().size(), 1u);
    std::string prefix = Escaped("file://" + (cache / "index.html").string() + "?date=");
    EXPECT_EQ(view->Loads()[0], ExpectLoaded(view->Loads()[0], prefix, "&boot=app#level2"));
}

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
    for (size_t i = 0; i < names.size(); ++i) {
        ASSERT_EQ(sim.http.Requested().size(), i + 1);
        EXPECT_EQ(sim.http.Requested()[i], folder + "/" + names[i]);
        EXPECT_FALSE(fs::exists(cache / names[i]));
        EXPECT_TRUE(view->Loads().empty());
        sim.Step();
        EXPECT_TRUE(fs::exists(cache / names[i]));
    }
    EXPECT_EQ(ReadAll(cache / "index.html"), "html bytes");
    ASSERT_EQ(view->Loads().size(), 1u);
    EXPECT_TRUE(
        view->Loads()[0].starts_with(Escaped("file://" + (cache / "index.html").string() + "?date=")));
}

TEST_F(PackagedFixture, AFailedFetchKeepsTheCachedCopyAndEndsTheStart) {
    const std::string folder = "jar:file:///data/app.apk!/assets";
    struct Case {
        Engine::Sim::SimHttp::Response response;
        std::string line;
    };
    const std::vector<Case> cases = {
        {{404, {'g', 'o', 'n', 'e'}, "", 0}, "Could not fetch " + folder + "/index.js: HTTP 404"},
        {{0, {}, "Connection refused", 0}, "Could not fetch " + folder + "/index.js: Connection refused"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        Engine::Sim::SimEngine local;
        local.device.SetAssetFolder(folder);
        local.device.SetCacheFolder(cache.string());
        WriteAll(cache / "index.js", "good copy");
        local.http.Script(folder + "/index.jpg", "jpg bytes");
        local.http.Script(folder + "/index.js", c.response);
        auto& host = local.runtime().CreateObject("host").AddComponent<WebViewClient>();
        host.Url = "index.html";
        host.StartCoroutine(host.StartWebView());
        local.StepFrames(4);
        EXPECT_EQ(ReadAll(cache / "index.js"), "good copy");
        EXPECT_FALSE(fs::exists(cache / "index.html"));
        EXPECT_TRUE(local.webViews.Last()->Loads().empty());
        EXPECT_EQ(local.log.Count(c.line), 1u);
        EXPECT_EQ(local.runtime().LiveRoutineCount(), 0u);
    }
}

TEST_F(PackagedFixture, AMissingPackagedFileEndsTheStartWithoutLoading) {
    fs::remove(assets / "index.js");
    auto* view = Start("index.html");
    EXPECT_TRUE(view->Loads().empty());
    EXPECT_TRUE(fs::exists(cache / "index.jpg"));
    EXPECT_FALSE(fs::exists(cache / "index.html"));
    EXPECT_EQ(sim.log.Count("Could not read " + (assets / "index.js").string()), 1u);
}

}  // namespace
