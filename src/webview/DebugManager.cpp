#include "webview/DebugManager.h"

#include <stdexcept>

namespace Sorvani::MiniGame::Coin {

void DebugManager::Awake() {
    Singleton<DebugManager>::Awake();
    if (!textDebug) {
        throw std::logic_error("DebugManager.textDebug is not set");
    }
    // A duplicate about to be destroyed still clears its own label, as the scene expects of every
    // overlay instance.
    textDebug->SetText("");
    colorTextOrg = textDebug->GetColor();
}

void DebugManager::SetDebugText(const std::string& /*message*/) {}

void DebugManager::SetErrorText(const std::string& /*message*/) {}

void DebugManager::SetErrorText(const std::exception& /*exception*/) {}

}  // namespace Sorvani::MiniGame::Coin
