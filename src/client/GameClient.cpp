#include "client/GameClient.h"

#include <stdexcept>
#include <string_view>

#include "client/DeliveryScript.h"
#include "engine/Application.h"
#include "engine/Log.h"
#include "engine/Runtime.h"
#include "engine/SceneObject.h"
#include "purchasing/IapHandler.h"
#include "webview/BridgeFailure.h"

using namespace CoinShell;

namespace Sorvani::MiniGame::Coin {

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
    Engine::Screen::setSleepTimeout(Platform::SLEEP_TIMEOUT_NEVER_SLEEP);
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

    while (Engine::Application::internetReachability() == Platform::NetworkReachability::NotReachable) {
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
    SendWebViewMessage(key, value, Platform::ScriptDone());
}

void GameClient::SendWebViewMessage(const std::string& key, const std::string& value,
                                    const Platform::ScriptDone& done) {
    // Until the page has loaded (or has spoken) there is nothing to receive a notice: the web view
    // may not exist yet, and a script evaluated in a loading page is lost with it.
    if (heldNotices_.IsHolding()) {
        if (done) {
            // A message that must be known to arrive is not held: its sender keeps what it carries.
            done(Platform::ScriptOutcome::Refused);
            return;
        }
        heldNotices_.Hold(key, value);
        return;
    }
    auto* view = LiveWebView();
    if (!view) {
        if (done) {
            done(Platform::ScriptOutcome::Refused);
        }
        return;
    }
    try {
        const std::string_view prologue = view->ScriptPrologue();
        Deliver(*view, key, value, DeliveryScript(prologue, key, value), prologue.size(), done);
    } catch (...) {
        BridgeFailure::Report();
        if (done) {
            done(Platform::ScriptOutcome::Failed);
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
                         const std::string& script, size_t prologueSize, Platform::ScriptDone done) {
    // A page that is not trusted gets nothing; the web view has logged why and told done.
    if (view.EvaluateJS(script, std::move(done))) {
        Engine::Log::Info("EvaluateJS {0}", std::string_view(script).substr(prologueSize));
        onMessageSent.Invoke(key, value);
    }
}

void GameClient::Configure(const Settings& settings) {
    adjustAppToken = settings.adjustAppToken;
    adjustSceneName = settings.adjustSceneName;
    SorvaniStoreUrl = settings.sorvaniStoreUrl;
    linkSchemes_ = settings.linkSchemes;
}
}  // namespace Sorvani::MiniGame::Coin
