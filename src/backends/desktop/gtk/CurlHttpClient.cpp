#include "backends/desktop/gtk/CurlHttpClient.h"

#include <curl/curl.h>

#include <cstdint>
#include <string>
#include <vector>

namespace Engine::Desktop {

namespace {
size_t Append(char* data, size_t size, size_t count, void* target) {
    auto* bytes = static_cast<std::vector<std::uint8_t>*>(target);
    bytes->insert(bytes->end(), data, data + size * count);
    return size * count;
}

int Progress(void* stopping, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    // A non-zero answer aborts the transfer, so a stopping shell does not wait for a slow server.
    return static_cast<std::atomic<bool>*>(stopping)->load() ? 1 : 0;
}
}  // namespace

CurlHttpClient::CurlHttpClient(PostFunction post, long timeoutSeconds)
    : post_(std::move(post)), timeoutSeconds_(timeoutSeconds) {}

CurlHttpClient::~CurlHttpClient() {
    Stop();
}

void CurlHttpClient::Stop() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        queue_.clear();
    }
    wake_.notify_all();
    if (worker_.joinable()) {
        worker_.join();
    }
}

void CurlHttpClient::Start(std::shared_ptr<HttpRequest> request) {
    {
        std::lock_guard lock(mutex_);
        if (stopping_) {
            return;
        }
        queue_.push_back(std::move(request));
        // The worker and libcurl (with the TLS library it sets up) start with the first request: a
        // session that fetches nothing keeps neither their thread nor their memory.
        if (!worker_.joinable()) {
            worker_ = std::thread([this] {
                curl_global_init(CURL_GLOBAL_DEFAULT);
                Run();
                curl_global_cleanup();
            });
        }
    }
    wake_.notify_one();
}

void CurlHttpClient::Run() {
    for (;;) {
        std::shared_ptr<HttpRequest> request;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
            if (stopping_) {
                return;
            }
            request = std::move(queue_.front());
            queue_.pop_front();
        }
        Transfer(request);
    }
}

void CurlHttpClient::Transfer(const std::shared_ptr<HttpRequest>& request) {
    std::vector<std::uint8_t> bytes;
    char errorText[CURL_ERROR_SIZE] = {};
    long status = 0;
    std::string error;
    CURL* curl = curl_easy_init();
    if (!curl) {
        error = "cannot create a transfer";
    } else {
        curl_easy_setopt(curl, CURLOPT_URL, request->URL().c_str());
        curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 10L);
        curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https,file");
        curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(curl, CURLOPT_TIMEOUT, timeoutSeconds_);
        curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Append);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, &bytes);
        curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorText);
        curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, Progress);
        curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &stopping_);
        const CURLcode result = curl_easy_perform(curl);
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
        if (result != CURLE_OK) {
            error = errorText[0] != '\0' ? errorText : curl_easy_strerror(result);
        }
        curl_easy_cleanup(curl);
    }
    if (stopping_) {
        return;
    }
    post_([request, status, data = std::move(bytes), error]() mutable {
        request->Complete(status, std::move(data), std::move(error));
    });
}

}  // namespace Engine::Desktop
