#include "client/GameClient.h"

#include <string>

#include "engine/Log.h"
#include "engine/Runtime.h"
#include "platform/AttributionSdk.h"
#include "storage/SaveData.h"
#include "util/ComponentExtensions.h"

using namespace CoinShell;

namespace Sorvani::MiniGame::Coin {

namespace {
constexpr const char* USER_READY = "UserReady";
constexpr float ADJUST_READ_DELAY_SECONDS = 30.0f;
}  // namespace

GameClient::AdjustSaveData GameClient::LoadAdjustSaveData() {
    return SaveData::Get<AdjustSaveData>(SaveData::Key::AdjustSaveData, AdjustSaveData{});
}

void GameClient::StartAdjust() {
    auto& runtime = Engine::Runtime::Require();
    // The SDK may call back after the engine is torn down: the target then drops the post.
    std::shared_ptr<Engine::Runtime::PostTarget> target = runtime.GetPostTarget();
    Platform::AttributionConfig config(adjustAppToken, Platform::AttributionEnvironment::Production);
    config.logLevel = Platform::AttributionLogLevel::Info;
    config.sendInBackground = false;
    config.eventBuffering = false;
    config.launchDeferredDeeplink = true;
    config.allowAdvertisingIdReading = true;
    // The SDK may call this on a thread of its own, so the read is handed to the main thread; the
    // reference tells there whether the client still exists.
    Engine::WeakRef<GameClient> self(this);
    config.attributionChanged = [target, self](const Platform::Attribution&) {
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
}  // namespace Sorvani::MiniGame::Coin
