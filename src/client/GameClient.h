#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "client/NoticeHold.h"
#include "engine/Component.h"
#include "engine/Event.h"
#include "engine/Json.h"
#include "engine/Object.h"
#include "engine/Routine.h"
#include "engine/Text.h"
#include "engine/store/StoreProduct.h"
#include "webview/WebViewClient.h"

namespace Sorvani::MiniGame::Coin {

// The scene component that drives the shell: it waits for the network, starts the web view and the
// attribution report, tells the page about focus, pause and deep links, and sends every message the
// page receives (the web view host's user-agent probe after each load is a script, not a message).
class GameClient : public CoinShell::Engine::Component {
public:
    struct AdjustSaveData {
        bool isSentAdjustLog = false;
        BOOST_DESCRIBE_CLASS(AdjustSaveData, (), (isSentAdjustLog), (), ())
    };

    struct AdjustParameter {
        std::string adid;
        std::string idfa;
        std::string tracker_name;  // NOLINT(readability-identifier-naming): the page reads this member name.
        BOOST_DESCRIBE_CLASS(AdjustParameter, (), (adid, idfa, tracker_name), (), ())
    };

    // The values that come from the app's configuration rather than the scene.
    struct Settings {
        // Identifies the app to the attribution service.
        std::string adjustAppToken;
        // The scene name handed to the attribution SDK at its start.
        std::string adjustSceneName;
        // The host app's store page, opened when a host-app link finds no app.
        std::string sorvaniStoreUrl;
        // The schemes of the links the page may open, in small letters.
        std::vector<std::string> linkSchemes = {"http", "https", "sorv"};
    };

    // At most this many distinct status names are kept, each at most MAX_GAME_STATUS_BYTES long; the
    // status the client reads is always kept.
    static constexpr size_t MAX_GAME_STATUSES = 1024;
    static constexpr size_t MAX_GAME_STATUS_BYTES = 1024;

    // Set in the scene.
    CoinShell::Engine::WeakRef<WebViewClient> webViewClient;
    CoinShell::Engine::WeakRef<CoinShell::Engine::Text> textNetworkError;

    // Sends one message to the page. A message that cannot be delivered is logged and dropped.
    void SendWebViewMessage(const std::string& key, const std::string& value);
    // As above, and done hears whether the page ran the delivery: false at once when the message is
    // held or dropped, later when the page refused or failed it.
    void SendWebViewMessage(const std::string& key, const std::string& value,
                            const CoinShell::Platform::ScriptDone& done);

    // Raised once per message handed to the page, with its key and text value, after it was logged.
    CoinShell::Engine::Event<const std::string&, const std::string&> onMessageSent;

    // Starts the attribution SDK and schedules the delayed read of its identifiers.
    void StartAdjust();

    // Takes the configured values; the scene calls this before the client's object wakes.
    void Configure(const Settings& settings);

protected:
    void Awake() override;
    void Start() override;
    void Update() override;
    void OnApplicationFocus(bool focus) override;
    void OnApplicationPause(bool pause) override;
    void OnDestroy() override;

private:
    std::string SorvaniStoreUrl;  // NOLINT(readability-identifier-naming): the configured store page.
    std::string adjustAppToken;
    std::string adjustSceneName;
    std::vector<std::string> linkSchemes_ = Settings{}.linkSchemes;
    // When the last link was opened, in real time: a paused game still opens links.
    std::optional<double> lastLinkOpenedAt_;

    CoinShell::Engine::Routine StartUp();
    void SetNetworkErrorShown(bool shown);
    void OnDeepLinkActivated(const std::string& url);
    void OnPageLoaded();
    // A new document of the page: the purchases the old one held unconfirmed are offered again.
    void OnDocumentStarted();
    void ReleaseHeldNotices();
    void StartWebView();
    // The stored attribution flag; not sent when nothing (or nothing readable) is stored.
    AdjustSaveData LoadAdjustSaveData();

    // The web view to send to; none (reported) when it does not exist.
    CoinShell::Engine::WebViewObject* LiveWebView();
    // Evaluates a delivery script of the message in the page, logs it and raises onMessageSent.
    // The script begins with the web view's prologue of the given size, which the log line leaves out.
    void Deliver(CoinShell::Engine::WebViewObject& view, const std::string& key, const std::string& value,
                 const std::string& script, size_t prologueSize, CoinShell::Platform::ScriptDone done = {});
    // Serves one page message.
    void OnWebContentMessage(const std::string& key, const std::string& value);
    // Reads the attribution identifiers from the SDK.
    void GetAdjustParameter();
    // The per-frame gate of the attribution report.
    void UpdateSendAdjustLog();
    // Sends the attribution identifiers to the page.
    void SendAdjustLog();
    // The page's save text: answer, store or delete it.
    void GetSaveData();
    void SetSaveData(const std::string& key, const std::string& value);
    void DeleteSaveData(const std::string& key, const std::string& value);
    // Keeps a status name of the page, within the limits above.
    void SetGameStatus(const std::string& name);
    // Flushes the stored settings and tells the purchase handler whether the page's data, changed
    // or not, reached the disk; a failed flush is raised.
    void WriteSaveData(bool changed);
    // Opens a link from the page; host-app links get the store fallback. Only addresses of the
    // configured schemes are opened, at most one a second.
    void OpenLink(std::string value);
    // Starts the timed move to the host app's store page.
    void StartTransitionStore(const std::string& storeUrl);
    // Cancels a pending move to the store page.
    void StopTransitionStore();
    // Assigns the purchase handler's outcome callbacks to the relays below.
    void ConnectPurchaseRelays();
    // Relays of the purchase handler's outcomes; each sends one page message.
    void RelayFinishInitialize(const std::vector<CoinShell::Engine::Store::StoreProduct>& products);
    void RelayInitializeFailed(const std::string& message);
    void RelayStartPurchaseError(std::int32_t code, const std::string& message);
    void RelayPurchaseFailed(const std::string& productId, std::int32_t code);
    void RelayFoundRemainProduct(const std::string& productId);
    void RelayForwardRemainPurchaseError(std::int32_t code, const std::string& message);
    void RelayDeposit(const CoinShell::Engine::Store::StoreProduct& product,
                      const std::optional<std::string>& option);

    AdjustSaveData adjustSaveData;
    AdjustParameter adjustParameter;
    bool isGotAdjustParameter = false;
    bool isStartedWebView = false;
    std::unordered_map<std::string, bool> gameStatuses;
    std::optional<CoinShell::Engine::RoutineHandle> coroutineTransitionStore;

    // Notices sent before the page could receive them; released when it first loads or speaks.
    NoticeHold heldNotices_;
    // The last "GetSaveData" answer: its delivery script and the stored settings' revision it was
    // read under. Shared, so that an answer being delivered outlives a save that replaces it meanwhile.
    struct SaveAnswer {
        std::uint64_t revision = 0;
        std::string script;
        size_t prologueSize = 0;
    };
    std::shared_ptr<const SaveAnswer> saveAnswer_;
    // Whether the kept answer's script begins with the web view's prologue of now.
    bool KeptPrologueHolds(const SaveAnswer& kept);
    // Sends the kept answer again; its value is read back from the script only for those told of it.
    void DeliverKeptAnswer(const SaveAnswer& kept);
    std::optional<CoinShell::Engine::Event<const std::string&>::Token> deepLinkToken_;
    std::optional<CoinShell::Engine::Event<const std::string&>::Token> pageLoadedToken_;
    std::optional<CoinShell::Engine::Event<>::Token> documentStartedToken_;
    std::optional<CoinShell::Engine::Event<const std::string&, const std::string&>::Token> messageToken_;
};

}  // namespace Sorvani::MiniGame::Coin
