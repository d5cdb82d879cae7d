#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "backends/desktop/gtk/DesktopPlatform.h"
#include "backends/desktop/gtk/DesktopShell.h"
#include "backends/sim/SimSettings.h"
#include "engine/Runtime.h"
#include "engine/SceneObject.h"

namespace fs = std::filesystem;
using namespace Engine;
using namespace Engine::Desktop;

namespace {

// Counts the frames that run and tells when one has seen the state a main-loop callback changed.
class Watcher : public Component {
public:
    std::atomic<int> updates{0};
    bool changed = false;  // main thread only
    std::atomic<bool> sawChange{false};

protected:
    void Awake() override { SetUpdateCadence(UpdateCadence::OnChange); }

private:
    void Update() override {
        ++updates;
        if (changed) {
            sawChange = true;
        }
    }
};

// Waits up to a few seconds for the condition.
bool Eventually(const std::function<bool()>& condition) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// Runs a function on the main loop from another thread; g_idle_add wakes the loop, and the engine
// knows nothing of it.
void OnMainLoop(std::function<void()> work) {
    g_idle_add(
        [](gpointer data) -> gboolean {
            std::unique_ptr<std::function<void()>> owned(static_cast<std::function<void()>*>(data));
            (*owned)();
            return G_SOURCE_REMOVE;
        },
        new std::function<void()>(std::move(work)));
}

struct FrameLoopTest : ::testing::Test {
    void SetUp() override {
        if (!g_getenv("DISPLAY") && !g_getenv("WAYLAND_DISPLAY")) {
            GTEST_SKIP() << "needs a display (run under xvfb-run)";
        }
        root = fs::temp_directory_path() / ("coin-frames-" + std::to_string(getpid()));
        fs::create_directories(root / "cache");
    }
    void TearDown() override { fs::remove_all(root); }

    fs::path root;
};

// With nothing due the shell runs no frames; work posted from another thread and a callback of the
// main loop are each followed by a frame, and the callback, after the engine slept, sees the engine's
// real time caught up with the clock.
TEST_F(FrameLoopTest, TheEngineSleepsUntilWorkArrivesBetweenFrames) {
    DesktopPlatformSettings settings;
    settings.cacheFolder = (root / "cache").string();
    settings.assetFolder = root.string();
    PostGate gate;
    DesktopPlatform platform(settings, std::make_unique<Sim::SimSettings>(),
                             [&gate](auto work) { gate.Post(work); });
    ShellOptions options;
    options.applicationId = "dev.coinshell.Test.F" + std::to_string(getpid());
    options.exitAfterSeconds = 30;

    Watcher* watcher = nullptr;
    Runtime* engine = nullptr;
    std::chrono::steady_clock::time_point begun;
    int idleFrames = -1;
    std::atomic<bool> posted{false};
    bool postedInTime = false;
    bool sawChange = false;
    double lag = -1;
    std::thread driver;
    DesktopShell shell(platform, gate, options, [&](Runtime& runtime) {
        engine = &runtime;
        watcher = &runtime.CreateObject("watcher").AddComponent<Watcher>();
        begun = std::chrono::steady_clock::now();
        driver = std::thread([&] {
            // The window's start wakes the loop a few times; the engine sleeps once that is over.
            for (int settled = -1, i = 0; settled != watcher->updates && i < 8; ++i) {
                settled = watcher->updates;
                std::this_thread::sleep_for(std::chrono::milliseconds(1000));
            }
            // A loaded machine may deliver a late start event (a frame follows every wake), so the
            // fewest frames of a few quiet windows counts; a loop that ticks steadily has none empty.
            for (int window = 0; window < 6 && idleFrames != 0; ++window) {
                const int before = watcher->updates;
                std::this_thread::sleep_for(std::chrono::milliseconds(500));
                const int frames = watcher->updates - before;
                idleFrames = idleFrames < 0 ? frames : std::min(idleFrames, frames);
            }

            gate.Post([&] { posted = true; });
            postedInTime = Eventually([&] { return posted.load(); });

            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            OnMainLoop([&] {
                const double elapsed =
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - begun).count();
                lag = elapsed - engine->RealTime();
                watcher->changed = true;
            });
            sawChange = Eventually([&] { return watcher->sawChange.load(); });
            OnMainLoop([&] { shell.Quit(); });
        });
    });
    char name[] = "test";
    char* argv[] = {name, nullptr};
    shell.Run(1, argv);
    driver.join();

    EXPECT_EQ(idleFrames, 0) << "frames ran while nothing was due";
    EXPECT_TRUE(postedInTime) << "posted work did not run";
    EXPECT_TRUE(sawChange) << "no frame followed the main loop's callback";
    EXPECT_GE(lag, 0);
    EXPECT_LT(lag, 0.1) << "the engine's real time lagged behind the clock";
}

}  // namespace
