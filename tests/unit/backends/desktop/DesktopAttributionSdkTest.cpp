/*
 * Checks that the attribution SDK reports its tracker after a delay, keeps its device identifier
 * between instances, and can be destroyed while the delay runs. A worker thread posts the report
 * to HandOver, which holds it under a mutex until the test runs it on its own thread. The fixture
 * gives each test a folder path with nothing there, and the tests that compare identifiers create
 * several SDKs on that same path.
 */
#include "backends/desktop/DesktopAttributionSdk.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using namespace CoinShell;
using namespace CoinShell::Platform;
using Backends::Desktop::DesktopAttributionSdk;

namespace {

// Stands for the main thread's hand-over queue: work is kept until the test runs it.
class HandOver {
public:
    // The returned function keeps a pointer to this object, so the HandOver must outlive the SDK
    // that posts to it; as a member of the fixture it outlives the SDKs local to a test.
    DesktopAttributionSdk::PostFunction Poster() {
        return [this](std::function<void()> work) {
            std::lock_guard lock(mutex_);
            // The thread is noted at the time of posting, because by the time the work runs it is
            // on the test's thread.
            posted_.push_back({std::move(work), std::this_thread::get_id()});
            arrived_.notify_all();
        };
    }
    bool WaitFor(size_t count, std::chrono::milliseconds limit) {
        std::unique_lock lock(mutex_);
        // The condition is checked before waiting, so work that was posted earlier counts too;
        // false means that the limit passed.
        return arrived_.wait_for(lock, limit, [&] { return posted_.size() >= count; });
    }
    void RunAll() {
        std::vector<Posted> work;
        {
            std::lock_guard lock(mutex_);
            // Taking the work out first lets it run without the lock. Work that posts again
            // therefore does not deadlock, and its new entry waits for the next RunAll.
            work.swap(posted_);
        }
        for (auto& w : work) {
            w.work();
        }
    }
    std::thread::id PosterThread(size_t index) {
        std::lock_guard lock(mutex_);
        // Needs a successful WaitFor before it and no RunAll in between: RunAll empties the queue,
        // and at() throws for a missing entry.
        return posted_.at(index).thread;
    }
    size_t Count() {
        std::lock_guard lock(mutex_);
        return posted_.size();
    }

private:
    struct Posted {
        std::function<void()> work;
        std::thread::id thread;
    };
    std::mutex mutex_;
    std::condition_variable arrived_;
    std::vector<Posted> posted_;
};

struct DesktopAttributionSdkTest : ::testing::Test {
    void SetUp() override {
        folder = fs::temp_directory_path() / ("coin-attribution-" + std::to_string(getpid()));
        // A run that broke off may have left a folder behind under a process number that is now in
        // use again.
        fs::remove_all(folder);
    }
    void TearDown() override { fs::remove_all(folder); }
    AttributionConfig Config(std::function<void(const Attribution&)> changed = nullptr) {
        AttributionConfig config("abcdefghijkl", AttributionEnvironment::Production);
        config.attributionChanged = std::move(changed);
        return config;
    }
    fs::path folder;
    HandOver handOver;
};

TEST_F(DesktopAttributionSdkTest, ReportsTheTrackerFromAWorkerThroughTheHandOver) {
    std::vector<std::optional<std::string>> seen;
    DesktopAttributionSdk sdk(folder, "Organic", 0.05, handOver.Poster());
    EXPECT_EQ(sdk.GetAdid(), std::nullopt);
    EXPECT_EQ(sdk.GetAttribution().has_value(), false);
    // The callback fills seen without a lock, since it runs inside RunAll on the test's own
    // thread.
    sdk.Start(Config([&](const Attribution& a) { seen.push_back(a.trackerName); }));

    ASSERT_TRUE(handOver.WaitFor(1, std::chrono::seconds(5)));
    EXPECT_NE(handOver.PosterThread(0), std::this_thread::get_id());
    EXPECT_TRUE(seen.empty()) << "the callback must wait for the main thread";
    handOver.RunAll();
    EXPECT_EQ(seen, std::vector<std::optional<std::string>>{"Organic"});
    ASSERT_TRUE(sdk.GetAttribution().has_value());
    EXPECT_EQ(sdk.GetAttribution()->trackerName, "Organic");
    EXPECT_EQ(sdk.GetAdvertisingId(), std::nullopt);
}

TEST_F(DesktopAttributionSdkTest, TheDeviceIdentifierIsKeptPerInstallation) {
    std::optional<std::string> first;
    {
        DesktopAttributionSdk sdk(folder, "Organic", 60, handOver.Poster());
        sdk.Start(Config());
        // The identifier is there right after Start, well before the tracker's delay has passed.
        // Leaving the block destroys this instance, so the next one has to find the identifier in
        // the folder.
        first = sdk.GetAdid();
    }
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(first->size(), 32u);
    DesktopAttributionSdk again(folder, "Organic", 60, handOver.Poster());
    again.Start(Config());
    EXPECT_EQ(again.GetAdid(), first);

    // A damaged record is replaced by a new identifier rather than reported.
    std::ofstream(folder / DesktopAttributionSdk::DEVICE_ID_FILE, std::ios::trunc) << "not-an-id\n";
    DesktopAttributionSdk repaired(folder, "Organic", 60, handOver.Poster());
    repaired.Start(Config());
    ASSERT_TRUE(repaired.GetAdid().has_value());
    EXPECT_EQ(repaired.GetAdid()->size(), 32u);
    // A new value shows that the damaged record was not repaired from the earlier identifier.
    EXPECT_NE(repaired.GetAdid(), first);
}

TEST_F(DesktopAttributionSdkTest, GoingAwayBeforeTheDelayReportsNothing) {
    const auto begun = std::chrono::steady_clock::now();
    {
        DesktopAttributionSdk sdk(folder, "Organic", 60, handOver.Poster());
        // A callback is set, so its absence cannot be the reason that nothing is posted.
        sdk.Start(Config([](const Attribution&) {}));
    }
    // The time includes the destructor, which must end the worker's wait early instead of sitting
    // out the delay.
    EXPECT_LT(std::chrono::steady_clock::now() - begun, std::chrono::seconds(5));
    EXPECT_EQ(handOver.Count(), 0u);
}

}  // namespace
