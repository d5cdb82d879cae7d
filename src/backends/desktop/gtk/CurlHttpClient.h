#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/HttpClient.h"

namespace CoinShell::Backends::Desktop::Gtk {

// HTTP GET with libcurl on one worker thread; each completion is handed to the main thread through
// post, which must be thread-safe (the engine's hand-over queue).
class CurlHttpClient : public Platform::HttpClient {
public:
    using PostFunction = std::function<void(std::function<void()>)>;

    explicit CurlHttpClient(PostFunction post, long timeoutSeconds = 60);
    ~CurlHttpClient() override;
    CurlHttpClient(const CurlHttpClient&) = delete;
    CurlHttpClient& operator=(const CurlHttpClient&) = delete;

    void Start(std::shared_ptr<Platform::HttpRequest> request) override;
    // Aborts the transfer under way, drops the queued ones and joins the worker. Later starts are dropped.
    void Stop();

private:
    void Run();
    void Transfer(const std::shared_ptr<Platform::HttpRequest>& request);

    PostFunction post_;
    long timeoutSeconds_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::shared_ptr<Platform::HttpRequest>> queue_;
    std::atomic<bool> stopping_{false};
    std::thread worker_;
};

}  // namespace CoinShell::Backends::Desktop::Gtk
