#include "webview/BridgeFailure.h"

#include <exception>
#include <stdexcept>

#include "engine/Log.h"
#include "webview/DebugManager.h"

namespace Sorvani::MiniGame::Coin {

namespace {
void Hand(const std::exception& error) {
    Engine::Log::Exception(error);
    if (auto* overlay = DebugManager::I()) {
        overlay->SetErrorText(error);
    }
}
}  // namespace

void BridgeFailure::Report() {
    try {
        throw;
    } catch (const std::exception& e) {
        Hand(e);
    } catch (...) {
        Hand(std::runtime_error(Engine::Log::Describe(std::current_exception())));
    }
}

}  // namespace Sorvani::MiniGame::Coin
