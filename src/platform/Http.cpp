/*
 * Starts GET fetches through the running engine's HTTP backend and delivers each result once, to
 * callbacks registered before or after completion.
 */
#include "platform/Http.h"

#include "platform/Runtime.h"

namespace Engine {

void HttpRequest::Complete(long responseCode, std::vector<std::uint8_t> data, std::string error) {
    if (done_) {
        return;
    }
    // Set before the callbacks run, so one that calls OnDone again is run at once instead of
    // joining a list already taken.
    done_ = true;
    responseCode_ = responseCode;
    data_ = std::move(data);
    error_ = std::move(error);
    auto callbacks = std::move(onDone_);
    for (auto& callback : callbacks) {
        callback();
    }
}

void HttpRequest::OnDone(std::function<void()> callback) {
    if (done_) {
        callback();
    } else {
        onDone_.push_back(std::move(callback));
    }
}

std::shared_ptr<HttpRequest> Http::Get(const std::string& url) {
    auto request = std::make_shared<HttpRequest>(url);
    Runtime::Require().GetPlatform().GetHttp().Start(request);
    return request;
}

}  // namespace Engine
