#include <gtest/gtest.h>
#include <unistd.h>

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
using namespace CoinShell;
using namespace CoinShell::Engine;
using namespace CoinShell::Backends::Desktop::Gtk;

namespace {

// What woke the main loop, judged at its poll (main thread only). The shell's frame source is found by
// its name and its prepare watched, so the test knows the wait the frame source asked for in each
// iteration. A poll ended by a ready descriptor (a window event, a post's wake-up), by another source
// that was ready without waiting, or by a timer shorter than the frame source's wait was woken from
// outside; a poll that ended on the frame source's own wait, or that the frame source made not wait,
// was not. A wake from outside brings at most two frames: when the engine slept longer than a frame,
// one runs before the work that woke the loop, and one follows that work.
constexpr gint ASKED_NOTHING = -2;
GPollFunc g_defaultPoll = nullptr;
GSourceFuncs g_watchedFrameFuncs{};
gboolean (*g_framePrepare)(GSource*, gint*) = nullptr;
std::atomic<bool> g_frameSourceWatched{false};
gint g_frameAsked = ASKED_NOTHING;  // the frame source's wait in this iteration: -1 none, 0 ready
constexpr int FRAMES_PER_WAKE = 2;
int g_framesOwed = 0;

gboolean WatchedFramePrepare(GSource* source, gint* timeout) {
    const gboolean ready = g_framePrepare(source, timeout);
    g_frameAsked = ready ? 0 : *timeout;
    return ready;
}

void WatchFrameSource() {
    for (guint id = 1; id < 100000 && !g_framePrepare; ++id) {
        GSource* source = g_main_context_find_source_by_id(nullptr, id);
        if (source && g_strcmp0(g_source_get_name(source), "coin-shell frames") == 0) {
            g_watchedFrameFuncs = *source->source_funcs;
            g_framePrepare = g_watchedFrameFuncs.prepare;
            g_watchedFrameFuncs.prepare = WatchedFramePrepare;
            source->source_funcs = &g_watchedFrameFuncs;
            g_frameSourceWatched = true;
        }
    }
}

gint WakeNotingPoll(GPollFD* fds, guint count, gint timeout) {
    const gint ready = g_defaultPoll(fds, count, timeout);
    bool outside = false;
    if (ready != 0 || timeout < 0) {
        outside = true;
    } else if (timeout == 0) {
        outside = g_frameAsked != 0;
    } else {
        outside = g_frameAsked < 0 || timeout < g_frameAsked;
    }
    if (outside) {
        g_framesOwed = FRAMES_PER_WAKE;
    }
    g_frameAsked = ASKED_NOTHING;
    if (!g_framePrepare) {
        WatchFrameSource();
    }
    return ready;
}

// Counts the frames that run, and those that no wake from outside the frame source brought, and tells
// when one has seen the state a main-loop callback changed.
class Watcher : public Component {
public:
    std::atomic<int> updates{0};
    std::atomic<int> unwoken{0};
    bool changed = false;  // main thread only
    std::atomic<bool> sawChange{false};

protected:
    void Awake() override { SetUpdateCadence(UpdateCadence::OnChange); }

private:
    void Update() override {
        ++updates;
        if (g_framesOwed > 0) {
            --g_framesOwed;
        } else {
            ++unwoken;
        }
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

// With nothing due the shell runs no frame of its own: every frame while idle follows a wake from
// outside (on a loaded machine late window events wake it often, and each may bring one frame). Work
// posted from another thread and a callback of the main loop are each followed by a frame, and the
// callback, after the engine slept, sees the engine's real time caught up with the clock.
TEST_F(FrameLoopTest, TheEngineSleepsUntilWorkArrivesBetweenFrames) {
    DesktopPlatformSettings settings;
    settings.cacheFolder = (root / "cache").string();
    settings.assetFolder = root.string();
    PostGate gate;
    DesktopPlatform platform(settings, std::make_unique<Backends::Sim::SimSettings>(),
                             [&gate](auto work) { gate.Post(work); });
    ShellOptions options;
    options.applicationId = "dev.coinshell.Test.F" + std::to_string(getpid());
    options.exitAfterSeconds = 30;

    Watcher* watcher = nullptr;
    Runtime* engine = nullptr;
    std::chrono::steady_clock::time_point begun;
    int idleFrames = 0;
    int unwokenFrames = 0;
    std::atomic<bool> posted{false};
    bool postedInTime = false;
    bool sawChange = false;
    double lag = -1;
    std::thread driver;
    DesktopShell shell(platform, gate, options, [&](Runtime& runtime) {
        engine = &runtime;
        watcher = &runtime.CreateObject("watcher").AddComponent<Watcher>();
        g_defaultPoll = g_main_context_get_poll_func(nullptr);
        g_main_context_set_poll_func(nullptr, WakeNotingPoll);
        begun = std::chrono::steady_clock::now();
        driver = std::thread([&] {
            // Once the frame source is watched and the start's own work is done (a quarter second
            // without a frame, or five seconds on a loaded machine), a second in which nothing is due:
            // a frame source that ticks by itself would run about sixty frames that no wake brought.
            Eventually([] { return g_frameSourceWatched.load(); });
            for (int settled = -1, i = 0; settled != watcher->updates && i < 20; ++i) {
                settled = watcher->updates;
                std::this_thread::sleep_for(std::chrono::milliseconds(250));
            }
            const int framesBefore = watcher->updates;
            const int unwokenBefore = watcher->unwoken;
            std::this_thread::sleep_for(std::chrono::milliseconds(1000));
            idleFrames = watcher->updates - framesBefore;
            unwokenFrames = watcher->unwoken - unwokenBefore;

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
    g_main_context_set_poll_func(nullptr, g_defaultPoll);
    ASSERT_NE(g_framePrepare, nullptr) << "the shell's frame source was not found";

    EXPECT_EQ(unwokenFrames, 0) << "of " << idleFrames << " frames while nothing was due, " << unwokenFrames
                                << " were brought by no wake from outside the frame source";
    EXPECT_TRUE(postedInTime) << "posted work did not run";
    EXPECT_TRUE(sawChange) << "no frame followed the main loop's callback";
    EXPECT_GE(lag, 0);
    EXPECT_LT(lag, 0.1) << "the engine's real time lagged behind the clock";
}

}  // namespace
