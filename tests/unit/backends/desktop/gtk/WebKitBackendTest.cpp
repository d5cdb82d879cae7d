#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "backends/desktop/gtk/DesktopPlatform.h"
#include "backends/desktop/gtk/DesktopShell.h"
#include "backends/sim/SimSettings.h"
#include "engine/Runtime.h"
#include "engine/SceneObject.h"
#include "engine/WebViewObject.h"

namespace fs = std::filesystem;
using namespace CoinShell;
using namespace CoinShell::Engine;
using namespace CoinShell::Platform;
using namespace CoinShell::Backends::Desktop::Gtk;

namespace {

// The bound of one run, stretched by COIN_TEST_TIME_SCALE where every program runs slowly (an
// emulated processor): a run that ends early is not made longer by it.
double GuardSeconds(double seconds) {
    const char* scale = std::getenv("COIN_TEST_TIME_SCALE");
    const double factor = scale ? std::strtod(scale, nullptr) : 1.0;
    return factor > 1.0 ? seconds * factor : seconds;
}

class CapturingLog : public LogSink {
public:
    void Write(LogLevel, std::string_view text) override { lines.emplace_back(text); }
    bool Has(const std::string& part) const { return Count(part) > 0; }
    size_t Count(const std::string& part) const {
        size_t count = 0;
        for (const auto& line : lines) {
            count += line.find(part) != std::string::npos ? 1 : 0;
        }
        return count;
    }
    std::vector<std::string> lines;
};

// What the web view reported during a run.
struct Record {
    std::vector<std::string> messages;
    std::vector<std::string> hooked;
    std::vector<std::string> loaded;
    WebViewObject* view = nullptr;
    bool finished = false;
};

// Ends the run once the test's condition holds.
class Probe : public Component {
public:
    Record* record = nullptr;
    std::function<bool(Record&)> done;
    std::function<void()> quit;

protected:
    void Update() override {
        if (done && done(*record)) {
            done = nullptr;
            record->finished = true;
            quit();
        }
    }
};

// A platform whose log and web view backend the test reads.
class TestPlatform : public DesktopPlatform {
public:
    using DesktopPlatform::DesktopPlatform;
    LogSink& GetLog() override { return log; }
    std::unique_ptr<WebViewBackend> CreateWebView(WebViewHost& owner) override {
        auto made = DesktopPlatform::CreateWebView(owner);
        backend = dynamic_cast<WebKitWebViewBackend*>(made.get());
        return made;
    }
    CapturingLog log;
    WebKitWebViewBackend* backend = nullptr;
};

struct WebKitBackendTest : ::testing::Test {
    void SetUp() override {
        if (!g_getenv("DISPLAY") && !g_getenv("WAYLAND_DISPLAY")) {
            GTEST_SKIP() << "needs a display (run under xvfb-run)";
        }
        root = fs::temp_directory_path() / ("coin-webkit-" + std::to_string(getpid()));
        fs::create_directories(root / "cache");
        fs::create_directories(root / "elsewhere");
    }
    void TearDown() override { fs::remove_all(root); }

    std::string Page(const fs::path& folder, const std::string& name, const std::string& script) {
        std::ofstream(folder / name)
            << "<!doctype html><html><head><meta charset=\"utf-8\"></head><body><script>" << script
            << "</script></body></html>";
        return "file://" + (folder / name).string();
    }

    // Runs a shell whose scene loads url, until done holds or the guard time ends the run.
    void Run(const std::string& url, std::function<bool(Record&)> done) {
        DesktopPlatformSettings settings;
        settings.cacheFolder = (root / "cache").string();
        settings.assetFolder = root.string();
        PostGate gate;
        platform = std::make_unique<TestPlatform>(settings, std::make_unique<Backends::Sim::SimSettings>(),
                                                  [&gate](auto work) { gate.Post(work); });
        ShellOptions options;
        options.applicationId = "dev.coinshell.Test.P" + std::to_string(getpid());
        options.exitAfterSeconds = GuardSeconds(20);
        DesktopShell* shellPointer = nullptr;
        DesktopShell shell(*platform, gate, options, [&](Runtime& runtime) {
            auto& object = runtime.CreateObject("WebView");
            auto& probe = object.AddComponent<Probe>();
            probe.record = &record;
            probe.done = done;
            probe.quit = [&shellPointer] { shellPointer->Quit(); };
            record.view = &object.AddComponent<WebViewObject>();
            Record* r = &record;
            WebViewCallbacks callbacks;
            callbacks.onMessage = [r](std::string_view text) { r->messages.emplace_back(text); };
            callbacks.onHooked = [r](const std::string& text) { r->hooked.push_back(text); };
            callbacks.onLoaded = [r](const std::string& text) { r->loaded.push_back(text); };
            record.view->Init(callbacks, viewOptions);
            record.view->SetVisibility(true);
            record.view->LoadURL(url);
        });
        shellPointer = &shell;
        char name[] = "test";
        char* argv[] = {name, nullptr};
        shell.Run(1, argv);
        record.view = nullptr;
        ASSERT_TRUE(record.finished) << "the page did not do what the test waited for";
    }

    fs::path root;
    std::unique_ptr<TestPlatform> platform;
    Record record;
    WebViewOptions viewOptions;
};

TEST_F(WebKitBackendTest, TopFrameTextsArriveUnchangedAndScriptsReachThePage) {
    const std::string text = R"({"key":"Ping","value":[1,2]} "quoted" \ é ✓)";
    const std::string url =
        Page(root / "cache", "index.html",
             R"(window.CoinShell.postMessage('{"key":"Ping","value":[1,2]} "quoted" \\ é ✓');)");
    bool evaluated = false;
    Run(url, [&](Record& r) {
        if (!r.loaded.empty() && !evaluated) {
            evaluated = true;
            r.view->EvaluateJS("window.CoinShell.postMessage('echo ' + document.readyState)");
        }
        return r.messages.size() >= 2;
    });
    ASSERT_EQ(record.messages.size(), 2u);
    EXPECT_EQ(record.messages[0], text);
    EXPECT_EQ(record.messages[1], "echo complete");
}

TEST_F(WebKitBackendTest, ThePageSeesNoNativeHandlerAndCannotReplaceThePageFunction) {
    // The handler lives in the bridge's world: the page's own scripts do not see it. Neither can they
    // replace or remove the page function. The page then reloads itself and looks again: the bridge
    // serves the new document as it did the first.
    const std::string url = Page(
        root / "cache", "index.html",
        "const seen = typeof (window.webkit && window.webkit.messageHandlers &&"
        "    window.webkit.messageHandlers.coinShell);"
        "try { window.CoinShell = { postMessage: function () {} }; } catch (e) {}"
        "try { delete window.CoinShell; } catch (e) {}"
        "const round = sessionStorage.getItem('round') || 'first';"
        "setTimeout(function () { window.CoinShell.postMessage(round + ' ' + seen);"
        "  if (round === 'first') { sessionStorage.setItem('round', 'second'); location.reload(); } }, 50);");
    Run(url, [](Record& r) { return r.messages.size() >= 2; });
    EXPECT_EQ(record.messages, (std::vector<std::string>{"first undefined", "second undefined"}));
}

TEST_F(WebKitBackendTest, APageThatReplacesWhatTheBridgeUsesNeitherStopsNorForgesItsTexts) {
    // The page replaces every built-in the page's script calls, the event's dispatch among them, to
    // catch or stop what it hands over; texts of one task and of later ones still arrive whole and in
    // order, whatever characters they hold, and the page function's source holds no seal.
    const std::string url =
        Page(root / "cache", "index.html",
             "const caught = [];"
             "const real = EventTarget.prototype.dispatchEvent;"
             "EventTarget.prototype.dispatchEvent = function (event) { caught.push(event);"
             "  return real.call(this, new Event('x')); };"
             "window.CustomEvent = function () { caught.push('made'); };"
             "EventTarget.prototype.addEventListener = function () { caught.push('listened'); };"
             "window.queueMicrotask = function () {};"
             "window.String = function () { return 'forged'; };"
             "Function.prototype.call = Function.prototype.apply = "
             "  Function.prototype.bind = function () { return false; };"
             "const texts = ['first\\nsecond\\n\\u0000third', '', '12:ab', '3:', ':',"
             "  '\\ud83d\\ude00 \\u00e9', 'x'.repeat(100000), 'y'.repeat(1100000), 'last of the task'];"
             "for (const text of texts) { window.CoinShell.postMessage(text); }"
             "setTimeout(function () { window.CoinShell.postMessage(7);"
             "  window.CoinShell.postMessage(caught.length + ' ' + window.CoinShell.postMessage); }, 0);");
    Run(url, [](Record& r) { return r.messages.size() >= 11; });
    ASSERT_EQ(record.messages.size(), 11u);
    const std::string source = record.messages.back();
    record.messages.pop_back();
    EXPECT_TRUE(source.starts_with("0 function (text) {")) << source;
    EXPECT_FALSE(std::regex_search(source, std::regex("[0-9a-f]{32}"))) << source;
    const std::vector<std::string> expected{std::string("first\nsecond\n\0third", 19),
                                            "",
                                            "12:ab",
                                            "3:",
                                            ":",
                                            "\xF0\x9F\x98\x80 \xC3\xA9",
                                            std::string(100000, 'x'),
                                            std::string(1100000, 'y'),
                                            "last of the task",
                                            "7"};
    EXPECT_EQ(record.messages, expected);
}

TEST_F(WebKitBackendTest, ALoneSurrogateDoesNotShiftTheTextsAfterIt) {
    // Half a surrogate pair reaches the shell as U+FFFD, and the texts queued with it are not lost.
    const std::string url = Page(root / "cache", "index.html",
                                 "window.CoinShell.postMessage('a\\ud800b');"
                                 "window.CoinShell.postMessage('\\udc00');"
                                 "window.CoinShell.postMessage('after');");
    Run(url, [](Record& r) { return r.messages.size() >= 3; });
    const std::vector<std::string> expected{
        "a\xEF\xBF\xBD"
        "b",
        "\xEF\xBF\xBD", "after"};
    EXPECT_EQ(record.messages, expected);
}

TEST_F(WebKitBackendTest, TextsArriveInTheOrderPostedWhereverTheTaskPostsThem) {
    // The first text goes over at once and the rest of its task are queued: a text posted from a
    // microtask that runs before the queued hand-over, one from a promise's reaction, one posted past
    // the queue's bound and one from a later task still come after every text posted before them.
    const std::string url = Page(root / "cache", "index.html",
                                 "const post = window.CoinShell.postMessage;"
                                 "post('a'); queueMicrotask(function () { post('c'); }); post('b');"
                                 "Promise.resolve().then(function () { post('d'); post('e'); });"
                                 "setTimeout(function () { post('f'); post('x'.repeat(1048577)); post('g');"
                                 "  queueMicrotask(function () { post('h'); }); }, 0);");
    Run(url, [](Record& r) { return r.messages.size() >= 9; });
    const std::vector<std::string> expected{"a", "b", "c", "d", "e", "f", std::string(1048577, 'x'),
                                            "g", "h"};
    EXPECT_EQ(record.messages, expected);
}

TEST_F(WebKitBackendTest, ATextPostedAgainArrivesAgainAndNothingElseInItsPlace) {
    // The same text from task after task, queued behind itself, after another text, a long one twice,
    // and a value whose text changes from one post to the next: each arrives as it was posted.
    const std::string url =
        Page(root / "cache", "index.html",
             "const post = window.CoinShell.postMessage;"
             "let n = 0; const counter = { toString: function () { return 'n' + ++n; } };"
             "const steps = [function () { post('same'); },"
             "  function () { post('same'); post('same'); },"
             "  function () { post('other'); }, function () { post('same'); },"
             "  function () { post('z'.repeat(5000)); }, function () { post('z'.repeat(5000)); },"
             "  function () { post(counter); }, function () { post(counter); }];"
             "let at = 0;"
             "(function next() { steps[at++](); if (at < steps.length) setTimeout(next, 0); })();");
    Run(url, [](Record& r) { return r.messages.size() >= 9; });
    const std::vector<std::string> expected{
        "same", "same", "same", "other", "same", std::string(5000, 'z'), std::string(5000, 'z'), "n1", "n2"};
    EXPECT_EQ(record.messages, expected);
}

TEST_F(WebKitBackendTest, APageOutsideTheTrustedOriginGetsNoBridgeAndNoScripts) {
    // The shell loads its own page, which then navigates the top frame to a page it does not own.
    const std::string foreign =
        Page(root / "elsewhere", "foreign.html",
             "setInterval(function () {"
             "  try { window.CoinShell.postMessage('foreign'); } catch (e) {}"
             "  window.dispatchEvent(new CustomEvent('coinshellmessage', { detail: '7:foreign' }));"
             "}, 20);");
    const std::string url = Page(root / "cache", "index.html", "location.href = '" + foreign + "';");
    const std::string untrusted = "WebView: the top frame shows file://" + (root / "elsewhere").string() +
                                  "/, which is not a trusted origin";
    int framesShown = 0;
    bool evaluated = true;
    Run(url, [&](Record& r) {
        if (r.loaded.empty() || r.loaded.back() != foreign || ++framesShown < 60) {
            return false;
        }
        // No text of the foreign page reached the shell's rule: the bridge was not injected there.
        EXPECT_FALSE(platform->log.Has(untrusted));
        evaluated = r.view->EvaluateJS("window.CoinShell.postMessage('evaluated')");
        return true;
    });
    EXPECT_FALSE(evaluated);
    EXPECT_TRUE(record.messages.empty());
    EXPECT_TRUE(platform->log.Has(untrusted));
}

TEST_F(WebKitBackendTest, AScriptReachingAForeignDocumentLateDoesNotRunThere) {
    // The owner's rule judged an earlier document; the backend is asked straight away, as when the
    // page has moved on before the script arrives. The foreign document makes every text method it
    // can reach say yes, to pass a check that would ask them.
    const std::string foreign =
        Page(root / "elsewhere", "foreign.html",
             "document.title = 'foreign';"
             "for (const name of Object.getOwnPropertyNames(String.prototype)) {"
             "  if (name !== 'constructor' && name !== 'length') {"
             "    String.prototype[name] = function () { return true; }; } }"
             "RegExp.prototype.test = RegExp.prototype.exec = function () { return true; };"
             "Object.prototype.valueOf = function () { return 0; };");
    const std::string url = Page(root / "cache", "index.html", "location.href = '" + foreign + "';");
    int framesShown = 0;
    std::string title;
    Run(url, [&](Record& r) {
        if (r.loaded.empty() || r.loaded.back() != foreign) {
            return false;
        }
        if (++framesShown == 1) {
            platform->backend->EvaluateJS("document.title = 'evaluated';", {});
        }
        // The view has no title until the document sets one.
        const char* shown = webkit_web_view_get_title(platform->backend->View());
        title = shown ? shown : "";
        return framesShown > 30;
    });
    EXPECT_EQ(title, "foreign");
    EXPECT_TRUE(platform->log.Has("coin-shell: the page is not trusted"));
}

// How an evaluated script ended: its value's text, or the error that stopped it.
void KeepOutcome(GObject* source, GAsyncResult* result, gpointer outcome) {
    GError* error = nullptr;
    JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, &error);
    char* text = value ? jsc_value_to_string(value) : nullptr;
    *static_cast<std::string*>(outcome) = error ? error->message : text ? text : "";
    g_free(text);
    if (error) {
        g_error_free(error);
    }
    if (value) {
        g_object_unref(value);
    }
}

TEST_F(WebKitBackendTest, ScriptsRunOnlyInDocumentsAtTrustedAddresses) {
    // Each address gets a document of its own, shown in the top frame as a load would show it, with
    // the bridge's script injected wherever the view injects it. Every document tries to put a seal of
    // its own on its window; a script that begins with the prologue then runs there or is stopped, and
    // the document's own scripts find window.CoinShell only where it is trusted.
    // (A document shown so takes no user name and a file address no host: WebKit drops them.)
    viewOptions.trustedOrigins = {"http://127.0.0.1:8080", "https://example.com:443"};
    const std::string folder = "file://" + (root / "cache").string() + "/";
    const std::string url = Page(root / "cache", "index.html", "window.CoinShell.postMessage('ready');");
    const std::vector<std::string> admitted = {
        "http://127.0.0.1:8080/", "http://127.0.0.1:8080/game/index.html?a=1#b", "https://example.com/x",
        folder + "other.html", folder + "sub/index.html"};
    const std::vector<std::string> refused = {"http://127.0.0.1:8081/",
                                              "https://example.com.evil.test/",
                                              "https://example.com:8443/",
                                              "http://example.com/",
                                              "file://" + (root / "cache").string() + "0/index.html",
                                              "file://" + (root / "elsewhere").string() + "/index.html",
                                              "about:blank"};
    std::vector<std::string> addresses = admitted;
    addresses.insert(addresses.end(), refused.begin(), refused.end());
    constexpr const char* FORGER =
        "<!doctype html><html><body><script>"
        "try { Object.defineProperty(window, '__coinShellSeal', { value: '0'.repeat(32) }); } catch (e) {}"
        "try { delete window.__coinShellSeal; } catch (e) {}"
        "</script></body></html>";
    std::vector<std::string> outcomes(addresses.size());
    // What the document's own scripts find of the bridge.
    std::vector<std::string> found(addresses.size());
    constexpr const char* LOOK = "typeof window.CoinShell";
    size_t at = 0;
    size_t loadsBefore = 0;
    enum class Step { Load, Loading, Evaluating } step = Step::Load;
    Run(url, [&](Record& r) {
        if (r.messages.empty()) {
            return false;
        }
        WebKitWebView* view = platform->backend->View();
        if (step == Step::Load) {
            loadsBefore = r.loaded.size();
            webkit_web_view_load_html(view, FORGER, addresses[at].c_str());
            step = Step::Loading;
        } else if (step == Step::Loading && r.loaded.size() > loadsBefore) {
            const std::string script = std::string(platform->backend->ScriptPrologue()) + "'done';";
            webkit_web_view_evaluate_javascript(view, script.c_str(), static_cast<gssize>(script.size()),
                                                nullptr, nullptr, nullptr, KeepOutcome, &outcomes[at]);
            webkit_web_view_evaluate_javascript(view, LOOK, -1, nullptr, nullptr, nullptr, KeepOutcome,
                                                &found[at]);
            step = Step::Evaluating;
        } else if (step == Step::Evaluating && !outcomes[at].empty() && !found[at].empty()) {
            step = Step::Load;
            return ++at == addresses.size();
        }
        return false;
    });
    for (size_t i = 0; i < addresses.size(); ++i) {
        // A trusted host on another port gets no window.CoinShell either.
        EXPECT_EQ(found[i], i < admitted.size() ? "object" : "undefined") << addresses[i];
        if (i < admitted.size()) {
            EXPECT_EQ(outcomes[i], "done") << addresses[i];
        } else {
            EXPECT_NE(outcomes[i].find("coin-shell: the page is not trusted"), std::string::npos)
                << addresses[i] << ": " << outcomes[i];
        }
    }
}

TEST_F(WebKitBackendTest, ADocumentWhoseAddressIsNoLongerTrustedIsNoLongerSpokenTo) {
    // The packaged page is sealed as it starts; the shell then loads a file outside the cache folder,
    // which leaves only the configured origin trusted. The file is missing, so the load fails and the
    // packaged page stays in the top frame with its seal.
    viewOptions.trustedOrigins = {"http://127.0.0.1:8080"};
    const std::string url = Page(root / "cache", "index.html", "window.CoinShell.postMessage('ready');");
    std::string before, shown, after;
    int step = 0;
    Run(url, [&](Record& r) {
        WebKitWebView* view = platform->backend->View();
        auto evaluate = [&](const std::string& script, std::string& outcome) {
            webkit_web_view_evaluate_javascript(view, script.c_str(), static_cast<gssize>(script.size()),
                                                nullptr, nullptr, nullptr, KeepOutcome, &outcome);
        };
        const std::string guarded = std::string(platform->backend->ScriptPrologue()) + "'done';";
        if (step == 0 && !r.messages.empty()) {
            evaluate(guarded, before);
            step = 1;
        } else if (step == 1 && !before.empty()) {
            r.view->LoadURL("file://" + (root / "elsewhere" / "missing.html").string());
            step = 2;
        } else if (step >= 2 && step < 30) {
            // A few frames for the load to start and fail.
            step = webkit_web_view_is_loading(view) ? step : step + 1;
        } else if (step == 30) {
            evaluate("location.href", shown);
            evaluate(guarded, after);
            step = 31;
        }
        return step == 31 && !after.empty();
    });
    EXPECT_EQ(before, "done");
    EXPECT_EQ(shown, url);
    EXPECT_NE(after.find("coin-shell: the page is not trusted"), std::string::npos) << after;
}

// A script that begins with the backend's prologue is evaluated as it is given: on the trusted page
// it runs, and reaching a foreign document late, its prologue stops it there.
TEST_F(WebKitBackendTest, AScriptThatBeginsWithThePrologueRunsOnlyOnTheTrustedPage) {
    const std::string foreign = Page(root / "elsewhere", "foreign.html", "document.title = 'foreign';");
    const std::string url = Page(root / "cache", "index.html",
                                 "window.CoinShell.postMessage('ready');"
                                 "window.goAway = function () { location.href = '" +
                                     foreign + "'; };");
    int framesShown = 0;
    std::string title;
    Run(url, [&](Record& r) {
        const std::string prologue(platform->backend->ScriptPrologue());
        if (r.loaded.empty()) {
            return false;
        }
        if (r.loaded.back() != foreign) {
            if (r.messages.size() == 1) {
                r.messages.emplace_back("asked");
                platform->backend->EvaluateJS(
                    prologue + "window.CoinShell.postMessage('evaluated'); window.goAway();", {});
            }
            return false;
        }
        if (++framesShown == 1) {
            platform->backend->EvaluateJS(prologue + "document.title = 'evaluated';", {});
        }
        const char* shown = webkit_web_view_get_title(platform->backend->View());
        title = shown ? shown : "";
        return framesShown > 30;
    });
    EXPECT_EQ(record.messages, (std::vector<std::string>{"ready", "asked", "evaluated"}));
    EXPECT_EQ(title, "foreign");
    EXPECT_TRUE(platform->log.Has("coin-shell: the page is not trusted"));
}

TEST_F(WebKitBackendTest, ATextOverTheEnvelopeLimitIsRefusedInThePageWithItsSize) {
    // Kana take three bytes each in UTF-8: 22,369,621 of them are 67,108,863 bytes, within the limit,
    // and one more is over it; a text of more code units than the limit is refused by their count.
    // The texts around them arrive in order.
    const std::string url =
        Page(root / "cache", "index.html",
             "const post = window.CoinShell.postMessage;"
             "post('before'); post('\\u3042'.repeat(22369622)); post('x'.repeat(67108865));"
             "post('\\u3042'.repeat(22369621)); post('after');");
    Run(url, [](Record& r) { return r.messages.size() >= 3; });
    ASSERT_EQ(record.messages.size(), 3u);
    EXPECT_EQ(record.messages[0], "before");
    EXPECT_EQ(record.messages[1].size(), 67108863u);
    EXPECT_EQ(record.messages[2], "after");
    EXPECT_TRUE(platform->log.Has("Envelope refused: 67108866 bytes exceed the limit of 67108864"));
    EXPECT_TRUE(
        platform->log.Has("Envelope refused: 67108865 UTF-16 code units exceed the limit of 67108864 bytes"));
}

TEST_F(WebKitBackendTest, TextsHandedOverByThePageItselfAreMeasuredByEveryCharacter) {
    // The page's own hand-over events carry what it likes, lone surrogates among it: each counts as
    // U+FFFD, three bytes, and a run of ASCII between two halves does not make them a pair of four. So
    // 9,586,981 of "\ud800a\udc00" are 67,108,867 bytes, over the limit, whichever event carries them;
    // one fewer of "\ufffda\ufffd", the same bytes, are within it.
    const std::string url =
        Page(root / "cache", "index.html",
             "const hand = function (name, text) { window.dispatchEvent(new CustomEvent(name, { detail: text "
             "})); };"
             "const over = '\\ud800a\\udc00'.repeat(9586981);"
             "hand('coinshelltext', over); hand('coinshellmessage', over.length + ':' + over);"
             "hand('coinshelltext', '\\ufffda\\ufffd'.repeat(9586980)); hand('coinshelltext', 'after');");
    Run(url, [](Record& r) { return r.messages.size() >= 2; });
    ASSERT_EQ(record.messages.size(), 2u);
    EXPECT_EQ(record.messages[0].size(), 67108860u);
    EXPECT_TRUE(
        record.messages[0].starts_with("\xEF\xBF\xBD"
                                       "a\xEF\xBF\xBD"));
    EXPECT_EQ(record.messages[1], "after");
    EXPECT_EQ(platform->log.Count("Envelope refused: 67108867 bytes exceed the limit of 67108864"), 2u);
}

TEST_F(WebKitBackendTest, TextsGoOnPastTheBoundOnWhatWaitsOnceTheShellHasReadThem) {
    // 24 texts of 4 Mi characters, one a task: far more than may wait unread at once, but the shell
    // reads each before the next comes, so every one arrives and none is refused.
    const std::string url = Page(root / "cache", "index.html",
                                 "const text = 'z'.repeat(4194304); let left = 24;"
                                 "(function next() { window.CoinShell.postMessage(left + text);"
                                 "  if (--left > 0) { setTimeout(next, 20); } })();");
    Run(url, [](Record& r) { return r.messages.size() >= 24; });
    ASSERT_EQ(record.messages.size(), 24u);
    EXPECT_TRUE(record.messages.back().starts_with("1z"));
    EXPECT_FALSE(platform->log.Has("faster than the shell reads them"));
    EXPECT_FALSE(platform->log.Has("dropped a page message"));
}

TEST_F(WebKitBackendTest, EvaluatedScriptsTellHowTheyEndedAndWhatWaitsForThePageIsBounded) {
    // A script that runs, one that fails, and, while the page is busy, answers of 50 MiB: two wait
    // for the page, the third would make more than the bound wait and is refused at once, with one
    // line; once the page has taken the first ones, answers go again.
    const std::string url =
        Page(root / "cache", "index.html",
             "window.busy = function (ms) { const end = Date.now() + ms; while (Date.now() < end) {} };"
             "window.CoinShell.postMessage('ready');");
    const std::string large = "/*" + std::string(50u << 20, 'x') + "*/ 'large';";
    std::vector<std::optional<ScriptOutcome>> outcomes(7);
    auto keep = [&outcomes](size_t at) {
        return [&outcomes, at](ScriptOutcome outcome) { outcomes[at] = outcome; };
    };
    int step = 0;
    Run(url, [&](Record& r) {
        if (step == 0 && !r.messages.empty()) {
            r.view->EvaluateJS("'ran';", keep(0));
            r.view->EvaluateJS("throw new Error('broken');", keep(1));
            r.view->EvaluateJS("busy(1000);", keep(2));
            for (size_t at = 3; at < 6; ++at) {
                r.view->EvaluateJS(large, keep(at));
            }
            step = 1;
        } else if (step == 1 && outcomes[4]) {
            r.view->EvaluateJS(large, keep(6));
            step = 2;
        }
        return step == 2 && outcomes[6].has_value();
    });
    const std::vector<std::optional<ScriptOutcome>> expected{
        ScriptOutcome::Ran, ScriptOutcome::Failed,  ScriptOutcome::Ran, ScriptOutcome::Ran,
        ScriptOutcome::Ran, ScriptOutcome::Refused, ScriptOutcome::Ran};
    EXPECT_EQ(outcomes, expected);
    EXPECT_EQ(platform->log.Count("WebView: the page has not yet run "), 1u);
}

// A script still running when its web view goes tells nobody how it ended, and touches nothing gone.
TEST_F(WebKitBackendTest, AScriptThatEndsAfterItsWebViewIsGoneTellsNobody) {
    const std::string url =
        Page(root / "cache", "index.html",
             "window.busy = function (ms) { const end = Date.now() + ms; while (Date.now() < end) {} };"
             "window.CoinShell.postMessage('ready');");
    bool told = false;
    gint64 goneAt = 0;
    Run(url, [&](Record& r) {
        if (!goneAt && !r.messages.empty()) {
            r.view->EvaluateJS("busy(300);", [&told](ScriptOutcome) { told = true; });
            r.view->GetRuntime().DestroyImmediate(*r.view);
            r.view = nullptr;
            goneAt = g_get_monotonic_time();
        }
        return goneAt && g_get_monotonic_time() - goneAt > G_USEC_PER_SEC;
    });
    EXPECT_FALSE(told);
}

TEST_F(WebKitBackendTest, AddressesOfOtherSchemesAreHookedAndNotOpened) {
    const std::string url =
        Page(root / "cache", "index.html",
             "location.href = 'sorv://open?room=7'; window.CoinShell.postMessage('still here');");
    Run(url, [](Record& r) { return !r.hooked.empty() && !r.messages.empty(); });
    EXPECT_EQ(record.hooked, std::vector<std::string>{"sorv://open?room=7"});
    EXPECT_EQ(record.messages, std::vector<std::string>{"still here"});
}

TEST_F(WebKitBackendTest, AnEndedContentProcessIsLoggedAndThePageReloaded) {
    const std::string url = Page(root / "cache", "index.html", "window.CoinShell.postMessage('up');");
    bool ended = false;
    Run(url, [&](Record& r) {
        if (!ended && r.messages.size() == 1) {
            ended = true;
            webkit_web_view_terminate_web_process(
                WEBKIT_WEB_VIEW(gtk_overlay_get_child(platform->Overlay())));
        }
        return r.messages.size() >= 2;
    });
    EXPECT_EQ(record.messages, (std::vector<std::string>{"up", "up"}));
    EXPECT_TRUE(platform->log.Has("WebView: the web content process was terminated; reloading the page"));
}

}  // namespace
