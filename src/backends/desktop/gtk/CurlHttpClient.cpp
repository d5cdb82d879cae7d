#include "backends/desktop/gtk/CurlHttpClient.h"

#include <curl/curl.h>
#include <dlfcn.h>

#include <cstdint>
#include <string>
#include <system_error>
#include <type_traits>
#include <vector>

namespace CoinShell::Backends::Desktop::Gtk {

namespace {
// libcurl's entry points. The library is loaded with the first request: it brings its TLS, SSH and
// LDAP libraries along, which a session that fetches nothing would otherwise load and set up at
// start, in memory of its own.
struct Curl {
    // The types come from curl's header through decltype, which does not evaluate its operand, so
    // the program needs no link to the library for them.
    decltype(&curl_global_init) globalInit = nullptr;
    decltype(&curl_global_cleanup) globalCleanup = nullptr;
    decltype(&curl_easy_init) easyInit = nullptr;
    decltype(&curl_easy_setopt) easySetopt = nullptr;
    decltype(&curl_easy_perform) easyPerform = nullptr;
    decltype(&curl_easy_getinfo) easyGetinfo = nullptr;
    decltype(&curl_easy_strerror) easyStrerror = nullptr;
    decltype(&curl_easy_cleanup) easyCleanup = nullptr;
};

// libcurl's result codes; the text of a failure comes from the transfer itself.
class CurlCategory : public std::error_category {
public:
    const char* name() const noexcept override { return "curl"; }
    std::string message(int code) const override { return "curl error " + std::to_string(code); }
};

std::error_code CurlError(CURLcode code) {
    static const CurlCategory category;
    return {static_cast<int>(code), category};
}

// The loaded library, or why it cannot be loaded. Loaded once, by the first caller.
const Platform::Result<const Curl*>& LoadedCurl() {
    static const Platform::Result<const Curl*> loaded = []() -> Platform::Result<const Curl*> {
        void* library = dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
        if (!library) {
            const char* error = dlerror();
            return Platform::Error{CurlError(CURLE_FAILED_INIT),
                                   std::string("cannot load libcurl: ") + (error ? error : "unknown error")};
        }
        static Curl curl;
        bool complete = true;
        auto bind = [&](auto& entry, const char* name) {
            entry = reinterpret_cast<std::remove_reference_t<decltype(entry)>>(dlsym(library, name));
            complete = complete && entry != nullptr;
        };
        bind(curl.globalInit, "curl_global_init");
        bind(curl.globalCleanup, "curl_global_cleanup");
        bind(curl.easyInit, "curl_easy_init");
        bind(curl.easySetopt, "curl_easy_setopt");
        bind(curl.easyPerform, "curl_easy_perform");
        bind(curl.easyGetinfo, "curl_easy_getinfo");
        bind(curl.easyStrerror, "curl_easy_strerror");
        bind(curl.easyCleanup, "curl_easy_cleanup");
        if (!complete) {
            return Platform::Error{CurlError(CURLE_FAILED_INIT),
                                   "cannot load libcurl: an entry point is missing"};
        }
        return &curl;
    }();
    return loaded;
}

// libcurl may call this many times per transfer, so the bytes are added at the end. Returning
// anything but size * count would make it abort: for size 1 and count 16384 the answer must be
// 16384.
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
        // The flag changes under the mutex so that the worker cannot check it, find nothing to do
        // and then miss the wake-up.
        std::lock_guard lock(mutex_);
        stopping_ = true;
        queue_.clear();
    }
    wake_.notify_all();
    // Joined without the mutex, which the worker needs in order to see the flag and leave. After
    // the join the thread is no longer joinable, so a second Stop, such as the destructor's,
    // passes through.
    if (worker_.joinable()) {
        worker_.join();
    }
}

void CurlHttpClient::Start(std::shared_ptr<Platform::HttpRequest> request) {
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
                const Curl* curl = LoadedCurl().ValueOr(nullptr);
                if (curl) {
                    curl->globalInit(CURL_GLOBAL_DEFAULT);
                }
                Run();
                if (curl) {
                    curl->globalCleanup();
                }
            });
        }
    }
    wake_.notify_one();
}

void CurlHttpClient::Run() {
    for (;;) {
        std::shared_ptr<Platform::HttpRequest> request;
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

void CurlHttpClient::Transfer(const std::shared_ptr<Platform::HttpRequest>& request) {
    std::vector<std::uint8_t> bytes;
    char errorText[CURL_ERROR_SIZE] = {};
    long status = 0;
    Platform::Result<void> transfer;
    const Curl* library = LoadedCurl().ValueOr(nullptr);
    CURL* curl = library ? library->easyInit() : nullptr;
    if (!library) {
        transfer = LoadedCurl().GetError();
    } else if (!curl) {
        transfer = Platform::Error{CurlError(CURLE_FAILED_INIT), "cannot create a transfer"};
    } else {
        auto set = library->easySetopt;
        set(curl, CURLOPT_URL, request->URL().c_str());
        set(curl, CURLOPT_FOLLOWLOCATION, 1L);
        set(curl, CURLOPT_MAXREDIRS, 10L);
        set(curl, CURLOPT_PROTOCOLS_STR, "http,https,file");
        set(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        set(curl, CURLOPT_TIMEOUT, timeoutSeconds_);
        set(curl, CURLOPT_NOSIGNAL, 1L);
        set(curl, CURLOPT_WRITEFUNCTION, Append);
        set(curl, CURLOPT_WRITEDATA, &bytes);
        set(curl, CURLOPT_ERRORBUFFER, errorText);
        set(curl, CURLOPT_NOPROGRESS, 0L);
        set(curl, CURLOPT_XFERINFOFUNCTION, Progress);
        set(curl, CURLOPT_XFERINFODATA, &stopping_);
        const CURLcode result = library->easyPerform(curl);
        library->easyGetinfo(curl, CURLINFO_RESPONSE_CODE, &status);
        if (result != CURLE_OK) {
            transfer = Platform::Error{CurlError(result),
                                       errorText[0] != '\0' ? errorText : library->easyStrerror(result)};
        }
        library->easyCleanup(curl);
    }
    if (stopping_) {
        return;
    }
    post_([request, status, data = std::move(bytes), transfer]() mutable {
        request->Complete(status, std::move(data), std::move(transfer));
    });
}

}  // namespace CoinShell::Backends::Desktop::Gtk
