/*
 * Keeps the outcome of one fetch, which Complete stores before it runs the waiting callbacks and
 * Succeeded then judges.
 */
#include "platform/HttpClient.h"

#include <algorithm>
#include <cctype>

namespace CoinShell::Platform {

bool HttpRequest::Succeeded() const {
    if (!done_ || transfer_.IsError()) {
        return false;
    }
    std::string scheme = url_.substr(0, url_.find(':'));
    std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    const bool web = scheme == "http" || scheme == "https";
    return (responseCode_ >= 200 && responseCode_ < 300) || (!web && responseCode_ == 0);
}

void HttpRequest::Complete(long responseCode, std::vector<std::uint8_t> data, Result<void> transfer) {
    // The first completion wins; a repeat changes nothing.
    if (done_) {
        return;
    }
    done_ = true;
    responseCode_ = responseCode;
    data_ = std::move(data);
    transfer_ = std::move(transfer);
    // With done_ set and the list moved out, a callback that calls OnDone cannot alter the list
    // being walked.
    auto callbacks = std::move(onDone_);
    for (auto& callback : callbacks) {
        callback();
    }
}

void HttpRequest::OnDone(std::function<void()> callback) {
    // A late callback runs at once, inside this call.
    if (done_) {
        callback();
    } else {
        onDone_.push_back(std::move(callback));
    }
}

}  // namespace CoinShell::Platform
