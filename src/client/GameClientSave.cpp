#include "client/GameClient.h"

#include <string_view>

#include "client/DeliveryScript.h"
#include "purchasing/IapHandler.h"
#include "storage/Game.h"
#include "storage/SaveData.h"
#include "webview/BridgeFailure.h"
#include "webview/DebugManager.h"
#include "webview/EnvelopeCodec.h"

namespace Sorvani::MiniGame::Coin {

namespace {
constexpr const char* NULL_TEXT = "(null)";

// Hands a save-data trace to the debug overlay, when the scene has one that takes it. The text is
// composed only then: a save's text runs to megabytes.
void Trace(std::string_view head, std::string_view text) {
    if (auto* overlay = DebugManager::I(); overlay && overlay->TakesDebugTexts()) {
        overlay->SetDebugText(std::string(head).append(text));
    }
}
}  // namespace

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
    // A record as this shell writes it is read in place: the answer is encoded straight from the
    // stored text, and the value is read back from it only for those told of it.
    auto* host = webViewClient.Get();
    auto* live = host ? host->webViewObject() : nullptr;
    const std::optional<std::string_view> plain =
        stored ? CoinShell::Engine::Json::PlainStringMember(*stored, "json") : std::nullopt;
    if (plain && live && !heldNotices_.IsHolding()) {
        std::shared_ptr<SaveAnswer> answer;
        try {
            answer = std::make_shared<SaveAnswer>();
            const std::string_view prologue = live->ScriptPrologue();
            answer->revision = revision;
            answer->script = DeliveryScript(prologue, "GetSaveData", *plain);
            answer->prologueSize = prologue.size();
        } catch (...) {
            BridgeFailure::Report();
            Trace("GetSaveData ", *plain);
            return;
        }
        saveAnswer_ = answer;
        DeliverKeptAnswer(*answer);
        return;
    }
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
    const bool stored = SaveData::SetAs<Game::SaveData>(SaveData::Key::Config, Game::SaveDataView{value});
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
}  // namespace Sorvani::MiniGame::Coin
