#include "webview/WebViewClient.h"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <optional>
#include <stdexcept>
#include <vector>

#include "engine/Application.h"
#include "engine/Format.h"
#include "engine/Http.h"
#include "engine/Log.h"
#include "engine/Runtime.h"
#include "engine/SceneObject.h"
#include "engine/Utf8.h"
#include "webview/BridgeFailure.h"
#include "webview/EnvelopeCodec.h"
#include "webview/PackagedPageCache.h"
#include "webview/PageAddress.h"

using namespace CoinShell;
using Sorvani::MiniGame::Coin::BridgeFailure;
using Sorvani::MiniGame::Coin::DecoratedAddress;
using Sorvani::MiniGame::Coin::EnvelopeCodec;
using Sorvani::MiniGame::Coin::PackagedPageCache;
using Sorvani::MiniGame::Coin::PackagedPageLoad;
using Sorvani::MiniGame::Coin::WithoutQuery;

namespace {

std::string LocalGeneralDateTime(Platform::Services& platform) {
    return platform.GetCulture().FormatGeneralDateTime(platform.GetDevice().LocalTime());
}

// The text of a fetch that failed: its error, or the HTTP status the server answered with.
std::string FetchFailure(const std::string& source, const Platform::HttpRequest& request) {
    return "Could not fetch " + source + ": " +
           (request.Transfer().IsError() ? request.Transfer().GetError().text
                                         : "HTTP " + std::to_string(request.ResponseCode()));
}

}  // namespace

Engine::Routine WebViewClient::StartWebView() {
    return Run();
}

Engine::WebViewObject& WebViewClient::CreateView() {
    auto& object = GetRuntime().CreateObject("WebViewObject");
    auto& view = object.AddComponent<Engine::WebViewObject>();
    webViewObject_ = &view;
    Platform::WebViewOptions options;
    options.trustedOrigins = trustedOrigins;
    view.Init(MakeCallbacks(), options);
    Place(view);
    return view;
}

void WebViewClient::Place(Engine::WebViewObject& view) {
    // The safe area is in float pixels from the bottom-left corner; margins are whole pixels from
    // each edge, truncated toward zero.
    Platform::Rect safe = Engine::Screen::safeArea();
    auto width = static_cast<float>(Engine::Screen::width());
    auto height = static_cast<float>(Engine::Screen::height());
    view.SetMargins(static_cast<int>(safe.xMin()), static_cast<int>(height - safe.yMax()),
                    static_cast<int>(width - safe.xMax()), static_cast<int>(safe.yMin()), false);
    view.SetTextZoom(100);
    view.SetVisibility(true);
}

std::optional<PackagedPageLoad> WebViewClient::BeginLoad() {
    Engine::WebViewObject& view = CreateView();
    if (Url.empty()) {
        throw std::invalid_argument("WebViewClient.Url is not set");
    }
    const std::string url = DecoratedAddress(Url, LocalGeneralDateTime(GetRuntime().GetPlatform()));
    Engine::Log::Info("LoadURL: " + url);

    if (url.starts_with("http")) {
        webAddress_ = Engine::ReplaceAll(url, " ", "%20");
        LoadWebAddress();
        return std::nullopt;
    }

    // Packaged page: its files are named after the page without the decoration, which carries "/" and
    // ":" from the date; the decoration goes on the cached page's address instead.
    const std::string page = WithoutQuery(Url);
    Platform::Device& device = GetRuntime().GetPlatform().GetDevice();
    PackagedPageLoad load{device,
                          page,
                          Engine::Application::streamingAssetsPath(),
                          PackagedPageCache(device, Engine::Application::temporaryCachePath(), page),
                          url.substr(url.find('?')),
                          &view};
    if (load.IsFetched()) {
        return load;
    }
    try {
        load.CopyFiles();
    } catch (const std::exception& error) {
        ReportLoadFailure(error.what());
        return std::nullopt;
    }
    load.Show();
    return std::nullopt;
}

Engine::Routine WebViewClient::Run() {
    std::optional<PackagedPageLoad> load = BeginLoad();
    if (!load) {
        co_return;
    }
    // The files are fetched, and only a set of which every file arrived whole replaces the cached
    // copies. While that fails, a complete set from an earlier start is loaded instead, or else the
    // fetch is tried again while the device has network, waiting longer after each failure. Later
    // steps run after fetches, when this component may be gone.
    Engine::WeakRef<WebViewClient> self(this);
    float delay = FIRST_RETRY_SECONDS;
    for (;;) {
        std::vector<PackagedPageCache::File> files;
        std::string failure;
        for (const auto& name : load->cache.Names()) {
            const std::string source = load->SourceOf(name);
            auto request = Engine::Http::Get(source);
            co_await request;
            if (!request->Succeeded()) {
                failure = FetchFailure(source, *request);
                break;
            }
            files.emplace_back(name, request->Data());
        }
        auto* host = self.Get();
        if (!host || !load->view) {
            // Nothing is left to show the page in.
            co_return;
        }
        if (failure.empty()) {
            host->SetWaitingForPageFiles(false);
            try {
                load->cache.Store(files);
            } catch (const std::exception& error) {
                host->ReportLoadFailure(error.what());
                co_return;
            }
            load->Show();
            co_return;
        }
        Engine::Log::Error(failure);
        if (load->cache.IsComplete()) {
            host->SetWaitingForPageFiles(false);
            Engine::Log::Warning("Loading the copy of " + load->page + " kept from an earlier start");
            load->Show();
            co_return;
        }
        host->SetWaitingForPageFiles(true);
        Engine::Log::Warning(Engine::Format("Fetching the files of " + load->page + " again in {0} s",
                                            std::to_string(static_cast<int>(delay))));
        co_await Engine::WaitForSecondsRealtime{delay};
        delay = std::min(delay * 2, LAST_RETRY_SECONDS);
        while (Engine::Application::internetReachability() == Platform::NetworkReachability::NotReachable) {
            co_await Engine::WaitForNextFrame{};
        }
    }
}

void WebViewClient::LoadWebAddress() {
    auto* view = webViewObject_.Get();
    if (!view) {
        return;
    }
    webLoading_ = true;
    httpError_.clear();
    view->LoadURL(webAddress_);
    if (loadTimeoutSeconds > 0) {
        StartCoroutine(WatchLoad(++webAttempt_));
    }
}

Engine::Routine WebViewClient::WatchLoad(std::uint64_t attempt) {
    co_await Engine::WaitForSecondsRealtime{loadTimeoutSeconds};
    // A server that accepts and sends nothing would leave the load, and the player, waiting for ever.
    if (attempt == webAttempt_ && webLoading_) {
        webLoading_ = false;
        ReportLoadFailure(
            Engine::Format("no answer within {0} s", std::to_string(static_cast<int>(loadTimeoutSeconds))));
    }
}

void WebViewClient::RetryWebAddress() {
    if (webAddress_.empty() || retryPending_) {
        return;
    }
    retryPending_ = true;
    Engine::Log::Warning(
        Engine::Format("Loading " + Url + " again in {0} s", std::to_string(static_cast<int>(retryDelay_))));
    StartCoroutine(RetryAfter(retryDelay_));
    retryDelay_ = std::min(retryDelay_ * 2, LAST_RETRY_SECONDS);
}

Engine::Routine WebViewClient::RetryAfter(float seconds) {
    co_await Engine::WaitForSecondsRealtime{seconds};
    while (Engine::Application::internetReachability() == Platform::NetworkReachability::NotReachable) {
        co_await Engine::WaitForNextFrame{};
    }
    retryPending_ = false;
    LoadWebAddress();
}

void WebViewClient::SetWaitingForPageFiles(bool waiting) {
    if (onWaitingForPageFiles) {
        onWaitingForPageFiles(waiting);
    }
}

void WebViewClient::ReportLoadFailure(const std::string& reason) {
    Engine::Log::Error("The page " + Url + " could not be loaded: " + reason);
    if (auto* label = textLoadError.Get()) {
        label->SetText("The page could not be loaded.\n" + Url + "\n" + reason);
        label->GetSceneObject().SetActive(true);
    }
    webLoading_ = false;
    RetryWebAddress();
}

Platform::WebViewCallbacks WebViewClient::MakeCallbacks() {
    auto logOnly = [](const char* format) {
        return [format](const std::string& text) { Engine::Log::Info(Engine::Format(format, text)); };
    };
    // The web view lives on an object of its own and may outlive this host: its callbacks hold a
    // reference, and an event after the host is destroyed is dropped.
    Engine::WeakRef<WebViewClient> self(this);
    Platform::WebViewCallbacks callbacks;
    callbacks.onMessage = [self](std::string_view message) {
        if (auto* host = self.Get()) {
            host->CallFromJS(message);
        }
    };
    callbacks.onError = [self](const std::string& text) {
        if (auto* host = self.Get()) {
            host->CallOnError(text);
        }
    };
    callbacks.onHttpError = [self](const std::string& status) {
        if (auto* host = self.Get()) {
            host->CallOnHttpError(status);
        }
    };
    callbacks.onStarted = [self](const std::string& url) {
        Engine::Log::Info(Engine::Format("CallOnStarted[{0}]", url));
        if (auto* host = self.Get()) {
            host->httpError_.clear();
        }
    };
    callbacks.onLoaded = [self](const std::string& url) {
        if (auto* host = self.Get()) {
            host->CallOnLoaded(url);
        }
    };
    callbacks.onDocumentStarted = [self] {
        if (auto* host = self.Get()) {
            host->onDocumentStarted.Invoke();
        }
    };
    callbacks.onHooked = logOnly("CallOnHooked[{0}]");
    callbacks.onCookies = logOnly("CallOnCookies[{0}]");
    return callbacks;
}

void WebViewClient::CallFromJS(std::string_view message) {
    Engine::Log::Info("CallFromJS[{0}]", message);
    try {
        Sorvani::MiniGame::Coin::Game::BytesKeyValuePair envelope = EnvelopeCodec::Decode(message);
        std::string value = Engine::Utf8::Sanitize(envelope.value);
        // Only the text goes on; a save's bytes are megabytes, held through its handling otherwise.
        std::vector<std::uint8_t>().swap(envelope.value);
        if (onMessage.HasListeners()) {
            onMessage.Invoke(envelope.key, value);
        }
    } catch (...) {
        BridgeFailure::Report();
    }
}

void WebViewClient::CallOnLoaded(const std::string& url) {
    Engine::Log::Info(Engine::Format("CallOnLoaded[{0}]", url));
    if (auto* view = webViewObject_.Get()) {
        view->EvaluateJS(std::string(Engine::WebViewObject::PAGE_MESSAGE_FUNCTION) +
                         "(\"ua=\" + navigator.userAgent);");
    }
    // A server's error page is not the game: the load counts as failed.
    if (!httpError_.empty()) {
        ReportLoadFailure("HTTP " + httpError_);
        return;
    }
    webLoading_ = false;
    retryDelay_ = FIRST_RETRY_SECONDS;
    if (auto* label = textLoadError.Get()) {
        label->GetSceneObject().SetActive(false);
    }
    onPageLoaded.Invoke(url);
}

void WebViewClient::CallOnError(const std::string& text) {
    Engine::Log::Info(Engine::Format("CallOnError[{0}]", text));
    ReportLoadFailure(text);
}

void WebViewClient::CallOnHttpError(const std::string& status) {
    Engine::Log::Info(Engine::Format("CallOnHttpError[{0}]", status));
    httpError_ = status;
}

void WebViewClient::SetVisibilityIfAlive(bool visible) {
    if (auto* view = webViewObject_.Get(); view && view->IsAlive()) {
        view->SetVisibility(visible);
    }
}

void WebViewClient::OnApplicationFocus(bool focus) {
    if (visibilityFollowsFocus) {
        SetVisibilityIfAlive(focus);
    }
}

void WebViewClient::OnApplicationPause(bool pause) {
    SetVisibilityIfAlive(!pause);
}
