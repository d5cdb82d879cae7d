#include "client/GameClient.h"

#include <algorithm>
#include <stdexcept>
#include <string_view>
#include <unordered_map>

#include "engine/Application.h"
#include "engine/Log.h"
#include "engine/Runtime.h"
#include "engine/SceneObject.h"
#include "engine/Time.h"
#include "platform/AttributionSdk.h"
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
constexpr double LINK_INTERVAL_SECONDS = 1.0;

// The scheme of an address in small letters, or none when it does not begin with one.
std::optional<std::string> SchemeOf(std::string_view address) {
    const size_t colon = address.find(':');
    if (colon == std::string_view::npos || colon == 0) {
        return std::nullopt;
    }
    std::string scheme;
    for (size_t i = 0; i < colon; ++i) {
        const char c = address[i];
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        const bool other = (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
        if (!letter && (i == 0 || !other)) {
            return std::nullopt;
        }
        scheme.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
    }
    return scheme;
}

// Hands a save-data trace to the debug overlay, when the scene has one that takes it. The text is
// composed only then: a save's text runs to megabytes.
void Trace(std::string_view head, std::string_view text) {
    if (auto* overlay = DebugManager::I(); overlay && overlay->TakesDebugTexts()) {
        overlay->SetDebugText(std::string(head).append(text));
    }
}

// The script that hands one envelope to the page after the web view's prologue, built in one buffer
// of its exact size: the web view then evaluates this buffer itself, and a script of megabytes is
// neither grown nor copied on its way.
std::string DeliveryScript(std::string_view prologue, const std::string& key, const std::string& value) {
    std::string script;
    script.reserve(prologue.size() + DELIVERY_SCRIPT_HEAD.size() + EnvelopeCodec::EncodedSize(key, value) +
                   DELIVERY_SCRIPT_TAIL.size());
    script.append(prologue).append(DELIVERY_SCRIPT_HEAD);
    EnvelopeCodec::AppendEncoded(script, key, value);
    script.append(DELIVERY_SCRIPT_TAIL);
    return script;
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
    // The attribution gate in Update reads only what page messages, posted work and this client's
    // routines change, and the engine runs a frame after each of those.
    SetUpdateCadence(Engine::UpdateCadence::OnChange);
    deepLinkToken_ = Engine::Application::deepLinkActivated().Subscribe(
        [this](const std::string& url) { OnDeepLinkActivated(url); });
    // The launch address is sent at once, like any deep link; the page receives it after it loads.
    OnDeepLinkActivated(Engine::Application::absoluteURL());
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
    if (auto* host = webViewClient.Get()) {
        if (messageToken_) {
            host->onMessage.Unsubscribe(*messageToken_);
        }
        if (pageLoadedToken_) {
            host->onPageLoaded.Unsubscribe(*pageLoadedToken_);
        }
        if (documentStartedToken_) {
            host->onDocumentStarted.Unsubscribe(*documentStartedToken_);
        }
    }
}

Engine::Routine GameClient::StartUp() {
    Engine::Screen::setSleepTimeout(Engine::SLEEP_TIMEOUT_NEVER_SLEEP);
    auto* host = webViewClient.Get();
    if (!host) {
        throw std::logic_error("GameClient.webViewClient is not set");
    }
    // Released on destroy; the reference also drops an event raised while this client is being destroyed.
    Engine::WeakRef<GameClient> self(this);
    messageToken_ = host->onMessage.Subscribe([self](const std::string& key, const std::string& value) {
        if (auto* client = self.Get()) {
            client->OnWebContentMessage(key, value);
        }
    });
    pageLoadedToken_ = host->onPageLoaded.Subscribe([self](const std::string&) {
        if (auto* client = self.Get()) {
            client->OnPageLoaded();
        }
    });
    documentStartedToken_ = host->onDocumentStarted.Subscribe([self] {
        if (auto* client = self.Get()) {
            client->OnDocumentStarted();
        }
    });
    adjustSaveData = LoadAdjustSaveData();

    while (Engine::Application::internetReachability() == Engine::NetworkReachability::NotReachable) {
        SetNetworkErrorShown(true);
        co_await Engine::WaitForNextFrame{};
    }

    SetNetworkErrorShown(false);
    if (!webViewClient) {
        // The scene went on without its web view host while this client waited for the network.
        Engine::Log::Error("GameClient.webViewClient was destroyed before the web view started");
        co_return;
    }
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
    // While the packaged page's files cannot be fetched, the start waits for the network again.
    webViewClient->onWaitingForPageFiles = [self = Engine::WeakRef<GameClient>(this)](bool waiting) {
        if (auto* client = self.Get()) {
            client->SetNetworkErrorShown(waiting);
        }
    };
    StartCoroutine(webViewClient->StartWebView());
    isStartedWebView = true;
}

void GameClient::OnPageLoaded() {
    ReleaseHeldNotices();
}

void GameClient::OnDocumentStarted() {
    if (auto* purchasing = IapHandler::I()) {
        purchasing->OnNewDocument();
    }
}

void GameClient::ReleaseHeldNotices() {
    if (!heldNotices_.IsHolding()) {
        return;
    }
    for (const auto& [key, value] : heldNotices_.Release()) {
        SendWebViewMessage(key, value);
    }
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
    SendWebViewMessage(key, value, Engine::ScriptDone());
}

void GameClient::SendWebViewMessage(const std::string& key, const std::string& value,
                                    Engine::ScriptDone done) {
    // Until the page has loaded (or has spoken) there is nothing to receive a notice: the web view
    // may not exist yet, and a script evaluated in a loading page is lost with it.
    if (heldNotices_.IsHolding()) {
        if (done) {
            // A message that must be known to arrive is not held: its sender keeps what it carries.
            done(Engine::ScriptOutcome::Refused);
            return;
        }
        heldNotices_.Hold(key, value);
        return;
    }
    auto* view = LiveWebView();
    if (!view) {
        if (done) {
            done(Engine::ScriptOutcome::Refused);
        }
        return;
    }
    try {
        const std::string_view prologue = view->ScriptPrologue();
        Deliver(*view, key, value, DeliveryScript(prologue, key, value), prologue.size(), done);
    } catch (...) {
        BridgeFailure::Report();
        if (done) {
            done(Engine::ScriptOutcome::Failed);
        }
    }
}

Engine::WebViewObject* GameClient::LiveWebView() {
    auto* host = webViewClient.Get();
    auto* view = host ? host->webViewObject() : nullptr;
    if (!view) {
        BridgeFailure::Report(std::logic_error("SendWebViewMessage: the web view does not exist"));
    }
    return view;
}

void GameClient::Deliver(Engine::WebViewObject& view, const std::string& key, const std::string& value,
                         const std::string& script, size_t prologueSize, Engine::ScriptDone done) {
    // A page that is not trusted gets nothing; the web view has logged why and told done.
    if (view.EvaluateJS(script, std::move(done))) {
        Engine::Log::Info("EvaluateJS {0}", std::string_view(script).substr(prologueSize));
        onMessageSent.Invoke(key, value);
    }
}

GameClient::AdjustSaveData GameClient::LoadAdjustSaveData() {
    return SaveData::Get<AdjustSaveData>(SaveData::Key::AdjustSaveData, AdjustSaveData{});
}

void GameClient::Configure(const Settings& settings) {
    adjustAppToken = settings.adjustAppToken;
    adjustSceneName = settings.adjustSceneName;
    SorvaniStoreUrl = settings.sorvaniStoreUrl;
    linkSchemes_ = settings.linkSchemes;
}

void GameClient::StartAdjust() {
    auto& runtime = Engine::Runtime::Require();
    // The SDK may call back after the engine is torn down: the target then drops the post.
    std::shared_ptr<Engine::Runtime::PostTarget> target = runtime.GetPostTarget();
    Engine::AttributionConfig config(adjustAppToken, Engine::AttributionEnvironment::Production);
    config.logLevel = Engine::AttributionLogLevel::Info;
    config.sendInBackground = false;
    config.eventBuffering = false;
    config.launchDeferredDeeplink = true;
    config.allowAdvertisingIdReading = true;
    // The SDK may call this on a thread of its own, so the read is handed to the main thread; the
    // reference tells there whether the client still exists.
    Engine::WeakRef<GameClient> self(this);
    config.attributionChanged = [target, self](const Engine::Attribution&) {
        target->Post([self] {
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
        {"GameStatus", [](GameClient& c, const std::string&, const std::string& v) { c.SetGameStatus(v); }},
        {"JumpUrl", [](GameClient& c, const std::string&, const std::string& v) { c.OpenLink(v); }},
        {"SorvaniConnect", [](GameClient& c, const std::string&, const std::string& v) { c.OpenLink(v); }},
    };
    // A page that speaks can receive: what was held reaches it before the answer.
    ReleaseHeldNotices();
    // The log composes a line only as far as it writes it, and a save's value runs to megabytes.
    Engine::Log::InfoJoined({"OnWebContentMessage: ", key, " ", value});
    if (auto row = ROWS.find(key); row != ROWS.end()) {
        row->second(*this, key, value);
    }
}

void GameClient::GetSaveData() {
    // Read in place: a save runs to megabytes, and an answer sent again needs only to know that the
    // stored text is still the one it was built from.
    std::optional<std::string_view> stored = SaveData::ViewText(SaveData::Key::Config);
    const std::uint64_t revision = SaveData::Revision();
    // The answer to a stored text is always the same script, so the last one is sent again while no
    // stored setting was changed since it was read, whichever way a change would have been made.
    // The web view's prologue is part of the kept script; it changes with the page's trusted origins.
    if (std::shared_ptr<const SaveAnswer> kept = saveAnswer_; kept && stored && kept->revision == revision &&
                                                              !heldNotices_.IsHolding() &&
                                                              KeptPrologueHolds(*kept)) {
        DeliverKeptAnswer(*kept);
        return;
    }
    // Released before the next answer is built: the two together would double the peak.
    saveAnswer_.reset();
    auto record =
        SaveData::FromText<std::optional<Game::SaveData>>(SaveData::Key::Config, stored, std::nullopt);
    if (!record || !record->json || heldNotices_.IsHolding()) {
        const std::string text = record && record->json ? *record->json : NULL_TEXT;
        SendWebViewMessage("GetSaveData", text);
        Trace("GetSaveData ", text);
        return;
    }
    const std::string value = std::move(*record->json);
    record.reset();
    if (auto* view = LiveWebView()) {
        try {
            auto answer = std::make_shared<SaveAnswer>();
            const std::string_view prologue = view->ScriptPrologue();
            answer->revision = revision;
            answer->script = DeliveryScript(prologue, "GetSaveData", value);
            answer->prologueSize = prologue.size();
            saveAnswer_ = answer;
            Deliver(*view, "GetSaveData", value, answer->script, answer->prologueSize);
        } catch (...) {
            BridgeFailure::Report();
        }
    }
    Trace("GetSaveData ", value);
}

void GameClient::DeliverKeptAnswer(const SaveAnswer& kept) {
    std::string value;
    const bool traced = DebugManager::I() && DebugManager::I()->TakesDebugTexts();
    if (onMessageSent.ListenerCount() > 0 || traced) {
        const size_t head = kept.prologueSize + DELIVERY_SCRIPT_HEAD.size();
        const auto envelope =
            EnvelopeCodec::Decode(std::string_view(kept.script)
                                      .substr(head, kept.script.size() - head - DELIVERY_SCRIPT_TAIL.size()));
        value.assign(envelope.value.begin(), envelope.value.end());
    }
    if (auto* view = LiveWebView()) {
        try {
            Deliver(*view, "GetSaveData", value, kept.script, kept.prologueSize);
        } catch (...) {
            BridgeFailure::Report();
        }
    }
    Trace("GetSaveData ", value);
}

bool GameClient::KeptPrologueHolds(const SaveAnswer& kept) {
    auto* host = webViewClient.Get();
    auto* view = host ? host->webViewObject() : nullptr;
    return view && std::string_view(kept.script).substr(0, kept.prologueSize) == view->ScriptPrologue();
}

void GameClient::SetSaveData(const std::string& key, const std::string& value) {
    // The kept answer would be of the old save, and held beside the new one it raises the peak.
    saveAnswer_.reset();
    const bool stored = SaveData::Set(SaveData::Key::Config, Game::SaveData{value});
    WriteSaveData(stored);
    Trace(key + " ", value);
}

void GameClient::DeleteSaveData(const std::string& key, const std::string& value) {
    saveAnswer_.reset();
    bool deleted = false;
    try {
        SaveData::Delete(SaveData::Key::Config);
        deleted = true;
    } catch (...) {
        WriteSaveData(false);
        throw;
    }
    WriteSaveData(deleted);
    Trace(key + " ", value);
}

void GameClient::SetGameStatus(const std::string& name) {
    if (name != USER_READY && !gameStatuses.contains(name)) {
        if (name.size() > MAX_GAME_STATUS_BYTES) {
            Engine::Log::Warning("GameStatus not kept: a name of " + std::to_string(name.size()) +
                                 " bytes exceeds the limit of " + std::to_string(MAX_GAME_STATUS_BYTES));
            return;
        }
        if (gameStatuses.size() >= MAX_GAME_STATUSES) {
            Engine::Log::Warning("GameStatus not kept: " + std::to_string(MAX_GAME_STATUSES) +
                                 " distinct names are kept already");
            return;
        }
    }
    gameStatuses[name] = true;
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
    if (value.find('\0') != std::string::npos) {
        Engine::Log::Warning("OpenLink refused: the address holds a NUL character");
        return;
    }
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
    const auto scheme = SchemeOf(value);
    if (!scheme || std::find(linkSchemes_.begin(), linkSchemes_.end(), *scheme) == linkSchemes_.end()) {
        std::string allowed;
        for (const auto& name : linkSchemes_) {
            allowed += (allowed.empty() ? "" : ", ") + name;
        }
        Engine::Log::Warning("OpenLink refused: " + value + " (links open only with the schemes " + allowed +
                             ")");
        return;
    }
    const double now = Engine::Time::realtimeSinceStartup();
    if (lastLinkOpenedAt_ && now - *lastLinkOpenedAt_ < LINK_INTERVAL_SECONDS) {
        Engine::Log::Warning("OpenLink dropped: " + value + " came within a second of the last link opened");
        return;
    }
    lastLinkOpenedAt_ = now;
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
    // A deposit that the page did not run is not a delivery: the handler offers it again. The
    // handler is looked up when the answer comes, as it may be gone by then.
    SendWebViewMessage("IapDepositItem", Engine::Json::Serialize(PurchasedProduct(product, option)),
                       [transaction = product.transactionID](Engine::ScriptOutcome outcome) {
                           if (auto* purchasing = IapHandler::I();
                               purchasing && outcome != Engine::ScriptOutcome::Ran) {
                               purchasing->OnDepositNotDelivered(transaction);
                           }
                       });
}

}  // namespace Sorvani::MiniGame::Coin
