#include "client/GameClient.h"

#include <stdexcept>
#include <string_view>
#include <unordered_map>

#include "platform/Application.h"
#include "platform/AttributionSdk.h"
#include "platform/Log.h"
#include "platform/Runtime.h"
#include "platform/SceneObject.h"
#include "purchasing/GachaPurchaseProductInfo.h"
#include "purchasing/IapHandler.h"
#include "purchasing/ProductIdList.h"
#include "purchasing/ProductInfoList.h"
#include "purchasing/PurchasedProduct.h"
#include "storage/Game.h"
#include "storage/SaveData.h"
#include "util/ComponentExtensions.h"
#include "webview/BridgeFailure.h"
#include "webview/DebugManager.h"
#include "webview/EnvelopeCodec.h"

namespace Sorvani::MiniGame::Coin {

namespace {
constexpr std::string_view DELIVERY_SCRIPT_HEAD =
    "myGameInstance.SendMessage('NativeMessageMediator', 'OnWebViewMessage', '";
constexpr std::string_view DELIVERY_SCRIPT_TAIL = "');";
constexpr std::string_view WEB_WINDOW_WRAPPER = "sorv://webview/window/open?url=";
constexpr std::string_view HOST_APP_SCHEME = "sorv://";
constexpr const char* NULL_TEXT = "(null)";
constexpr const char* USER_READY = "UserReady";
constexpr float ADJUST_READ_DELAY_SECONDS = 30.0f;
constexpr float TRANSITION_STORE_DELAY_SECONDS = 1.0f;

// Hands a save-data trace to the debug overlay, when the scene has one.
void Trace(const std::string& text) {
    if (auto* overlay = DebugManager::I()) {
        overlay->SetDebugText(text);
    }
}

// The scene's purchase handler; a page request without one fails in the bridge's guarded block.
IapHandler& Purchasing() {
    auto* handler = IapHandler::I();
    if (!handler) {
        throw std::logic_error("the scene holds no live IapHandler");
    }
    return *handler;
}

// Opens the store page once a second of game time has passed, unless stopped first.
Engine::Routine TransitionStore(std::string storeUrl) {
    co_await Engine::WaitForSeconds{TRANSITION_STORE_DELAY_SECONDS};
    Engine::Application::OpenURL(storeUrl);
}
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
        Engine::Log::Info("EvaluateJS {0}", script);
    } catch (...) {
        BridgeFailure::Report();
    }
}

GameClient::AdjustSaveData GameClient::LoadAdjustSaveData() {
    return SaveData::Get<AdjustSaveData>(SaveData::Key::AdjustSaveData, AdjustSaveData{});
}

void GameClient::Configure(const Settings& settings) {
    adjustAppToken = settings.adjustAppToken;
    adjustSceneName = settings.adjustSceneName;
    SorvaniStoreUrl = settings.sorvaniStoreUrl;
}

void GameClient::StartAdjust() {
    auto& runtime = Engine::Runtime::Require();
    Engine::AttributionConfig config(adjustAppToken, Engine::AttributionEnvironment::Production);
    config.logLevel = Engine::AttributionLogLevel::Info;
    config.sendInBackground = false;
    config.eventBuffering = false;
    config.launchDeferredDeeplink = true;
    config.allowAdvertisingIdReading = true;
    // The SDK may call this on a thread of its own, so the read is handed to the main thread; the
    // reference tells there whether the client still exists.
    Engine::WeakRef<GameClient> self(this);
    config.attributionChanged = [&runtime, self](const Engine::Attribution&) {
        runtime.Post([self] {
            if (auto* client = self.Get()) {
                client->GetAdjustParameter();
            }
        });
    };
    config.sceneName = adjustSceneName;
    runtime.GetPlatform().GetAttribution().Start(config);
    ComponentExtensions::DelayCall(*this, ADJUST_READ_DELAY_SECONDS, [this] { GetAdjustParameter(); });
}

void GameClient::GetAdjustParameter() {
    auto& sdk = Engine::Runtime::Require().GetPlatform().GetAttribution();
    AdjustParameter read;
    read.adid = sdk.GetAdid().value_or("");
    read.idfa = sdk.GetAdvertisingId().value_or("");
    auto attribution = sdk.GetAttribution();
    read.tracker_name = attribution ? attribution->trackerName.value_or("") : "";
    adjustParameter = std::move(read);
    isGotAdjustParameter = true;
    Engine::Log::Info("GetAdjustParameter adid:" + adjustParameter.adid + ", idfa:" + adjustParameter.idfa +
                      ", tracker_name:" + adjustParameter.tracker_name);
}

void GameClient::UpdateSendAdjustLog() {
    if (adjustSaveData.isSentAdjustLog || !isStartedWebView || !isGotAdjustParameter ||
        !gameStatuses.contains(USER_READY)) {
        return;
    }
    adjustSaveData.isSentAdjustLog = true;
    SaveData::Set(SaveData::Key::AdjustSaveData, adjustSaveData);
    try {
        SaveData::Write();
    } catch (const std::exception& error) {
        // The report still goes out: the flag is already set for this run, so a failed flush that
        // ended the frame's check would lose the report for good.
        Engine::Log::Exception(error);
    }
    SendAdjustLog();
}

void GameClient::SendAdjustLog() {
    SendWebViewMessage("SendAdjustLog", Engine::Json::Serialize(adjustParameter));
}

void GameClient::OnWebContentMessage(const std::string& key, const std::string& value) {
    using Row = void (*)(GameClient&, const std::string& key, const std::string& value);
    static const std::unordered_map<std::string_view, Row> ROWS = {
        {"IapInitialize",
         [](GameClient&, const std::string&, const std::string& v) {
             // Parsed before the handler is reached, so a request that is not the record calls nothing.
             auto request = Engine::Json::Deserialize<ProductIdList>(v);
             Purchasing().InitializeIap(request.productIds);
         }},
        {"IapPurchaseProduct",
         [](GameClient&, const std::string&, const std::string& v) {
             auto request = Engine::Json::Deserialize<GachaPurchaseProductInfo>(v);
             Purchasing().PurchaseProduct(request.productId, std::to_string(request.gachaId));
         }},
        {"IapCancelProduct",
         [](GameClient&, const std::string&, const std::string&) { Purchasing().CancelPurchase(); }},
        {"IapForwardRemainPurchase",
         [](GameClient&, const std::string&, const std::string&) { Purchasing().ForwardRemainPurchase(); }},
        {"IapConfirmProduct", [](GameClient&, const std::string&,
                                 const std::string& v) { Purchasing().ConfirmPendingPurchase(v); }},
        {"GetSaveData", [](GameClient& c, const std::string&, const std::string&) { c.GetSaveData(); }},
        {"SetSaveData",
         [](GameClient& c, const std::string& k, const std::string& v) { c.SetSaveData(k, v); }},
        {"DeleteSaveData",
         [](GameClient& c, const std::string& k, const std::string& v) { c.DeleteSaveData(k, v); }},
        {"GameStatus",
         [](GameClient& c, const std::string&, const std::string& v) { c.gameStatuses[v] = true; }},
        {"JumpUrl", [](GameClient& c, const std::string&, const std::string& v) { c.OpenLink(v); }},
        {"SorvaniConnect", [](GameClient& c, const std::string&, const std::string& v) { c.OpenLink(v); }},
    };
    Engine::Log::Info("OnWebContentMessage: " + key + " " + value);
    if (auto row = ROWS.find(key); row != ROWS.end()) {
        row->second(*this, key, value);
    }
}

void GameClient::GetSaveData() {
    auto record = SaveData::Get<std::optional<Game::SaveData>>(SaveData::Key::Config, std::nullopt);
    std::string text = record && record->json ? *record->json : NULL_TEXT;
    SendWebViewMessage("GetSaveData", text);
    Trace("GetSaveData " + text);
}

void GameClient::SetSaveData(const std::string& key, const std::string& value) {
    const bool stored = SaveData::Set(SaveData::Key::Config, Game::SaveData{value});
    WriteSaveData(stored);
    Trace(key + " " + value);
}

void GameClient::DeleteSaveData(const std::string& key, const std::string& value) {
    bool deleted = false;
    try {
        SaveData::Delete(SaveData::Key::Config);
        deleted = true;
    } catch (...) {
        WriteSaveData(false);
        throw;
    }
    WriteSaveData(deleted);
    Trace(key + " " + value);
}

void GameClient::WriteSaveData(bool changed) {
    // The purchase handler keeps a credit's transaction open while the page's data is not on disk.
    auto* purchasing = IapHandler::I();
    try {
        SaveData::Write();
    } catch (...) {
        if (purchasing) {
            purchasing->SetSaveStored(false);
        }
        throw;
    }
    if (purchasing) {
        purchasing->SetSaveStored(changed);
    }
}

void GameClient::OpenLink(std::string value) {
    // One pass over the page's text: a wrapper that only appears once others are removed stays.
    std::string unwrapped;
    size_t from = 0;
    for (auto at = value.find(WEB_WINDOW_WRAPPER); at != std::string::npos;
         at = value.find(WEB_WINDOW_WRAPPER, from)) {
        unwrapped.append(value, from, at - from);
        from = at + WEB_WINDOW_WRAPPER.size();
    }
    unwrapped.append(value, from);
    value = std::move(unwrapped);
    // Tested before opening: the fallback is for host-app addresses only.
    const bool isHostAppLink = value.find(HOST_APP_SCHEME) != std::string::npos;
    Engine::Application::OpenURL(value);
    if (isHostAppLink) {
        StartTransitionStore(SorvaniStoreUrl);
    }
}

void GameClient::StartTransitionStore(const std::string& storeUrl) {
    coroutineTransitionStore = StartCoroutine(TransitionStore(storeUrl));
}

void GameClient::StopTransitionStore() {
    if (coroutineTransitionStore) {
        StopCoroutine(*coroutineTransitionStore);
        coroutineTransitionStore.reset();
    }
}

void GameClient::ConnectPurchaseRelays() {
    auto* handler = IapHandler::I();
    if (!handler) {
        // A scene without purchasing has no outcomes to relay.
        return;
    }
    // The handler may outlive this client at the end of a scene, so each relay checks the client.
    auto relay = [self = Engine::WeakRef<GameClient>(this)](auto member) {
        return [self, member](const auto&... args) {
            if (auto* client = self.Get()) {
                (client->*member)(args...);
            }
        };
    };
    handler->onFinishInitialize = relay(&GameClient::RelayFinishInitialize);
    handler->onInitializeFailed = relay(&GameClient::RelayInitializeFailed);
    handler->onStartPurchaseError = relay(&GameClient::RelayStartPurchaseError);
    handler->onPurchaseFailed = relay(&GameClient::RelayPurchaseFailed);
    handler->onFoundRemainProduct = relay(&GameClient::RelayFoundRemainProduct);
    handler->onForwardRemainPurchaseError = relay(&GameClient::RelayForwardRemainPurchaseError);
    handler->onDeposit = relay(&GameClient::RelayDeposit);
}

void GameClient::RelayFinishInitialize(const std::vector<Engine::StoreProduct>& products) {
    ProductInfoList list;
    list.productInfos.reserve(products.size());
    for (const auto& product : products) {
        list.productInfos.emplace_back(product);
    }
    SendWebViewMessage("IapInitializeFinished", Engine::Json::Serialize(list));
}

void GameClient::RelayInitializeFailed(const std::string& message) {
    SendWebViewMessage("IapInitializeFailed", message);
}

void GameClient::RelayStartPurchaseError(std::int32_t code, const std::string& /*message*/) {
    SendWebViewMessage("IapStartPurchseFailed", std::to_string(code));
}

void GameClient::RelayPurchaseFailed(const std::string& /*productId*/, std::int32_t code) {
    SendWebViewMessage("IapPurchseFailed", std::to_string(code));
}

void GameClient::RelayFoundRemainProduct(const std::string& productId) {
    SendWebViewMessage("IapFoundRemainProduct", productId);
}

void GameClient::RelayForwardRemainPurchaseError(std::int32_t code, const std::string& /*message*/) {
    SendWebViewMessage("IapForwardRemainPurchaseFailed", std::to_string(code));
}

void GameClient::RelayDeposit(const Engine::StoreProduct& product, const std::optional<std::string>& option) {
    SendWebViewMessage("IapDepositItem", Engine::Json::Serialize(PurchasedProduct(product, option)));
}

}  // namespace Sorvani::MiniGame::Coin
