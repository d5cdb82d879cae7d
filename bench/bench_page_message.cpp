// What the UI process's main thread does for one page message of the 100 B echo, from the web
// view's hand-over of the page's text to the evaluation of the answer: the trust check, the bridge's
// decode and log line, the client's dispatch and log line, the "GetSaveData" answer and its log line.
// The log is the desktop log as the shell runs it (buffered, handed over every 256 messages as frames
// do, standard error to /dev/null, the file in a temporary folder); the web view is a backend that only
// counts what it is given, so the figure is the shell's own work without WebKit's. "allocations" counts
// the calls of operator new per message on all threads.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <new>
#include <string>

#include "QuietRun.h"
#include "backends/desktop/DesktopLog.h"
#include "backends/sim/SimEngine.h"
#include "client/GameClient.h"
#include "engine/WebViewObject.h"
#include "webview/EnvelopeCodec.h"

using namespace CoinShell;

namespace {

std::atomic<std::size_t> allocations{0};

}  // namespace

// The replacements below pair with each other; the compiler cannot see that operator new here is malloc.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* memory = std::malloc(size == 0 ? 1 : size)) {
        return memory;
    }
    throw std::bad_alloc();
}

void operator delete(void* memory) noexcept {
    std::free(memory);
}

void operator delete(void* memory, std::size_t) noexcept {
    std::free(memory);
}
#pragma GCC diagnostic pop

namespace {

namespace fs = std::filesystem;
using Sorvani::MiniGame::Coin::EnvelopeCodec;
using Sorvani::MiniGame::Coin::GameClient;

// A web view that keeps only the shown address and the size of the last script.
class CountingView : public Platform::WebViewBackend {
public:
    void SetMargins(const Platform::WebViewMargins&) override {}
    void SetTextZoom(int) override {}
    void SetVisibility(bool) override {}
    void LoadURL(const std::string& url) override { url_ = url; }
    void EvaluateJS(const std::string& script, Platform::ScriptDone done) override {
        ++evaluated;
        scriptBytes = script.size();
        if (done) {
            done(Platform::ScriptOutcome::Ran);
        }
    }
    std::string_view TopFrameURL() const override { return url_; }

    std::size_t evaluated = 0;
    std::size_t scriptBytes = 0;

private:
    std::string url_;
};

class MessageEngine : public Backends::Sim::SimEngine {
public:
    explicit MessageEngine(const fs::path& folder) : log((folder / "log.txt").string(), {0, 1}) {
        log.SetBuffered(true);
    }
    Platform::LogSink& GetLog() override { return log; }
    std::unique_ptr<Platform::WebViewBackend> CreateWebView(Platform::WebViewHost& owner) override {
        auto view = std::make_unique<CountingView>();
        backend = view.get();
        object = &owner;
        return view;
    }

    Backends::Desktop::DesktopLog log;
    CountingView* backend = nullptr;
    Platform::WebViewHost* object = nullptr;
};

void BM_EchoMessage(benchmark::State& state) {
    QuietRun run("coin-bench-message");
    MessageEngine engine(run.folder);
    auto& root = engine.runtime().CreateObject("Scene");
    auto& host = root.AddComponent<WebViewClient>();
    host.Url = "https://game.example/index.html";
    auto& object = engine.runtime().CreateObject("GameClient");
    object.SetActive(false);
    auto& client = object.AddComponent<GameClient>();
    client.webViewClient = &host;
    object.SetActive(true);
    engine.Step();
    if (!engine.object) {
        state.SkipWithError("the web view was not created");
        return;
    }
    const std::string url(engine.backend->TopFrameURL());
    const std::string save = EnvelopeCodec::Encode("SetSaveData", std::string(100, 's'));
    const std::string echo = EnvelopeCodec::Encode("GetSaveData", "");
    engine.object->ReceivePageMessage(Platform::PageFrame::Top, url, save);
    engine.object->ReceivePageMessage(Platform::PageFrame::Top, url, echo);
    const std::size_t before = engine.backend->evaluated;
    std::size_t n = 0;
    const std::size_t allocated = allocations.load();
    for (auto _ : state) {
        engine.object->ReceivePageMessage(Platform::PageFrame::Top, url, echo);
        if (++n % 256 == 0) {
            engine.log.FlushSoon();
        }
    }
    const auto iterations = static_cast<double>(state.iterations());
    state.counters["allocations"] = static_cast<double>(allocations.load() - allocated) / iterations;
    if (engine.backend->evaluated - before != static_cast<std::size_t>(state.iterations())) {
        state.SkipWithError("not every message was answered");
    }
    engine.log.Flush();
}

}  // namespace

BENCHMARK(BM_EchoMessage);

BENCHMARK_MAIN();
