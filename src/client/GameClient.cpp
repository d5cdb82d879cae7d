#include "client/GameClient.h"

#include <stdexcept>

#include "platform/Application.h"
#include "platform/Log.h"
#include "platform/SceneObject.h"
#include "storage/SaveData.h"
#include "webview/BridgeFailure.h"
#include "webview/EnvelopeCodec.h"

namespace Sorvani::MiniGame::Coin {

namespace {
constexpr std::string_view DELIVERY_SCRIPT_HEAD =
    "myGameInstance.SendMessage('NativeMessageMediator', 'OnWebViewMessage', '";
constexpr std::string_view DELIVERY_SCRIPT_TAIL = "');";
}  // namespace

void GameClient::Awake() {
    deepLinkToken_ = Engine::Application::deepLinkActivated().Subscribe(
        [this](const std::string& url) { OnDeepLinkActivated(url); });
    launchUrl_ = Engine::Application::absoluteURL();
    SetNetworkErrorShown(false);
}

void GameClient::Start() {
    StartCoroutine(StartUp());
}

void GameClient::Update() {
    UpdateSendAdjustLog();
}

void GameClient::OnDestroy() {
    if (deepLinkToken_) {
        Engine::Application::deepLinkActivated().Unsubscribe(*deepLinkToken_);
    }
    if (auto* host = webViewClient.Get(); host && pageLoadedToken_) {
        host->onPageLoaded.Unsubscribe(*pageLoadedToken_);
    }
}

Engine::Routine GameClient::StartUp() {
    Engine::Screen::setSleepTimeout(Engine::SLEEP_TIMEOUT_NEVER_SLEEP);
    auto* host = webViewClient.Get();
    if (!host) {
        throw std::logic_error("GameClient.webViewClient is not set");
    }
    host->onMessage.Subscribe(
        [this](const std::string& key, const std::string& value) { OnWebContentMessage(key, value); });
    pageLoadedToken_ = host->onPageLoaded.Subscribe([this](const std::string&) { OnPageLoaded(); });
    adjustSaveData = LoadAdjustSaveData();

    while (Engine::Application::internetReachability() == Engine::NetworkReachability::NotReachable) {
        SetNetworkErrorShown(true);
        co_await Engine::WaitForNextFrame{};
    }

    SetNetworkErrorShown(false);
    StartAdjust();
    StartWebView();
    ConnectPurchaseRelays();
}

void GameClient::SetNetworkErrorShown(bool shown) {
    if (auto* label = textNetworkError.Get()) {
        label->GetSceneObject().SetActive(shown);
    }
}

void GameClient::StartWebView() {
    StartCoroutine(webViewClient->StartWebView());
    isStartedWebView = true;
}

void GameClient::OnPageLoaded() {
    if (launchUrl_.empty()) {
        return;
    }
    std::string url = std::move(launchUrl_);
    launchUrl_.clear();
    OnDeepLinkActivated(url);
}

void GameClient::OnApplicationFocus(bool focus) {
    StopTransitionStore();
    SendWebViewMessage("OnApplicationFocus", focus ? "True" : "False");
}

void GameClient::OnApplicationPause(bool pause) {
    StopTransitionStore();
    SendWebViewMessage("OnApplicationPause", pause ? "True" : "False");
}

void GameClient::OnDeepLinkActivated(const std::string& url) {
    if (url.empty()) {
        return;
    }
    SendWebViewMessage("OnDeepLink", url);
}

void GameClient::SendWebViewMessage(const std::string& key, const std::string& value) {
    try {
        auto* host = webViewClient.Get();
        auto* view = host ? host->webViewObject() : nullptr;
        if (!view) {
            throw std::logic_error("SendWebViewMessage: the web view does not exist");
        }
        std::string script(DELIVERY_SCRIPT_HEAD);
        script += EnvelopeCodec::Encode(key, value);
        script += DELIVERY_SCRIPT_TAIL;
        view->EvaluateJS(script);
        Engine::Log::Info("EvaluateJS " + script);
    } catch (...) {
        BridgeFailure::Report();
    }
}

GameClient::AdjustSaveData GameClient::LoadAdjustSaveData() {
    return SaveData::Get<AdjustSaveData>(SaveData::Key::AdjustSaveData, AdjustSaveData{});
}

void GameClient::StartAdjust() {}

void GameClient::GetAdjustParameter() {}

void GameClient::UpdateSendAdjustLog() {}

void GameClient::SendAdjustLog() {}

void GameClient::OnWebContentMessage(const std::string& /*key*/, const std::string& /*value*/) {}

void GameClient::StartTransitionStore(const std::string& /*storeUrl*/) {}

void GameClient::StopTransitionStore() {}

void GameClient::ConnectPurchaseRelays() {}

void GameClient::RelayInitializeFailed(const std::string& /*message*/) {}

void GameClient::RelayStartPurchaseError(int /*code*/, const std::string& /*message*/) {}

void GameClient::RelayPurchaseFailed(const std::string& /*productId*/, int /*code*/) {}

void GameClient::RelayFoundRemainProduct(const std::string& /*productId*/) {}

void GameClient::RelayForwardRemainPurchaseError(int /*code*/, const std::string& /*message*/) {}

}  // namespace Sorvani::MiniGame::Coin
