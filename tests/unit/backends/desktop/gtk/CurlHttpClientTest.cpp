/*
 * Runs the HTTP client against addresses that need no outside network and checks how each request
 * ends. The client gets a function for posting completions; HandOver supplies one that queues
 * them, and the test thread runs them one by one, so a request is examined only after its
 * completion has run here. The second test stops the client first and expects nothing to be queued
 * at all.
 */
#include "backends/desktop/gtk/CurlHttpClient.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>
#include <vector>

using namespace CoinShell;

namespace fs = std::filesystem;
using Backends::Desktop::Gtk::CurlHttpClient;
using Platform::HttpRequest;

namespace {

// Stands for the main thread: completions wait here until the test runs them.
struct HandOver {
    CurlHttpClient::PostFunction Poster() {
        return [this](std::function<void()> work) {
            std::lock_guard lock(mutex);
            posted.push_back(std::move(work));
            arrived.notify_all();
        };
    }
    // Runs the oldest completion, or returns false if none arrives within 20 seconds. The work is
    // moved out and run after the lock is released: a completion that posted again would otherwise
    // lock a mutex its own thread already holds.
    bool RunOne() {
        std::function<void()> work;
        {
            std::unique_lock lock(mutex);
            if (!arrived.wait_for(lock, std::chrono::seconds(20), [&] { return !posted.empty(); })) {
                return false;
            }
            work = std::move(posted.front());
            posted.erase(posted.begin());
        }
        work();
        return true;
    }
    std::mutex mutex;
    std::condition_variable arrived;
    std::vector<std::function<void()>> posted;
};

TEST(CurlHttpClientTest, CompletesOnTheMainThreadWithTheBytesOrTheFailure) {
    const fs::path file = fs::temp_directory_path() / ("coin-curl-" + std::to_string(getpid()) + ".bin");
    // The length is given because the text holds a zero byte, where a plain C string would end: 4
    // + 1 + 5 + 1 = 11 bytes.
    const std::string bytes("page\0bytes\xff", 11);
    std::ofstream(file, std::ios::binary) << bytes;
    // Declared before the client and so destroyed after it; the posting function holds a bare
    // pointer to this object.
    HandOver handOver;
    CurlHttpClient client(handOver.Poster(), 10);
    auto found = std::make_shared<HttpRequest>("file://" + file.string());
    auto refused = std::make_shared<HttpRequest>("http://127.0.0.1:1/index.js");
    auto forbidden = std::make_shared<HttpRequest>("ftp://127.0.0.1/x");
    const fs::path absent = file.string() + ".absent";
    auto missing = std::make_shared<HttpRequest>("file://" + absent.string());
    for (const auto& request : {found, refused, forbidden, missing}) {
        client.Start(request);
    }
    // The four transfers may finish in any order, so all completions run before the first request
    // is checked.
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(handOver.RunOne());
    }
    fs::remove(file);
    ASSERT_TRUE(found->IsDone());
    EXPECT_EQ(std::string(found->Data().begin(), found->Data().end()), bytes);
    EXPECT_TRUE(found->Transfer().Ok());
    EXPECT_TRUE(found->Succeeded()) << "a whole file:// transfer has no HTTP status, and needs none";
    ASSERT_TRUE(missing->IsDone());
    EXPECT_FALSE(missing->Succeeded());
    ASSERT_TRUE(missing->Transfer().IsError());
    // The error text must name the path, so that a reader of the message can tell which file was
    // absent.
    EXPECT_NE(missing->Transfer().GetError().text.find(absent.string()), std::string::npos)
        << missing->Transfer().GetError().text;
    EXPECT_EQ(missing->Transfer().GetError().code.category().name(), std::string("curl"));
    ASSERT_TRUE(refused->IsDone());
    ASSERT_TRUE(refused->Transfer().IsError());
    EXPECT_FALSE(refused->Transfer().GetError().text.empty());
    EXPECT_FALSE(refused->Succeeded());
    ASSERT_TRUE(forbidden->IsDone());
    ASSERT_TRUE(forbidden->Transfer().IsError()) << "only web and file addresses are fetched";
    EXPECT_FALSE(forbidden->Transfer().GetError().text.empty());
}

TEST(CurlHttpClientTest, StoppingDropsWhatIsLeftAndLaterStarts) {
    HandOver handOver;
    CurlHttpClient client(handOver.Poster(), 10);
    client.Stop();
    auto late = std::make_shared<HttpRequest>("http://127.0.0.1:1/");
    client.Start(late);
    // Gives a transfer that was started despite the stop time to post its completion; without the
    // wait the check could pass too early.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    std::lock_guard lock(handOver.mutex);
    EXPECT_TRUE(handOver.posted.empty());
    EXPECT_FALSE(late->IsDone());
}

}  // namespace
