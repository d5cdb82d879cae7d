#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/Result.h"

namespace CoinShell::Platform {

// One HTTP GET fetch. The backend fills it in and completes it on the main thread.
class HttpRequest {
public:
    explicit HttpRequest(std::string url) : url_(std::move(url)) {}

    const std::string& URL() const { return url_; }
    bool IsDone() const { return done_; }
    // The bytes received, also for a failed fetch (possibly none).
    const std::vector<std::uint8_t>& Data() const { return data_; }
    long ResponseCode() const { return responseCode_; }
    // How the transfer ended: it worked, or why it failed. One that worked may still have answered
    // with an HTTP error status.
    const Result<void>& Transfer() const { return transfer_; }
    // A transfer that worked and answered with a 2xx status. Transfers of other than web addresses
    // (file://) may have no status at all: for them a whole transfer without one is a success.
    bool Succeeded() const;

    // Called by the backend once, on the main thread.
    void Complete(long responseCode, std::vector<std::uint8_t> data, Result<void> transfer);
    // The engine's hook to resume the routine waiting for this fetch.
    void OnDone(std::function<void()> callback);

private:
    std::string url_;
    bool done_ = false;
    long responseCode_ = 0;
    std::vector<std::uint8_t> data_;
    Result<void> transfer_;
    std::vector<std::function<void()>> onDone_;
};

// The backend seam for HTTP GET.
class HttpClient {
public:
    virtual ~HttpClient() = default;
    // Begins the transfer; the request is completed later on the main thread.
    virtual void Start(std::shared_ptr<HttpRequest> request) = 0;
};

}  // namespace CoinShell::Platform
