/*
 * Turns whatever was thrown into a std::exception, so one overload does all the logging and
 * overlay hand-off.
 */
#include "webview/BridgeFailure.h"

#include <exception>
#include <stdexcept>

#include "engine/Log.h"
#include "webview/DebugManager.h"

using namespace CoinShell;

namespace Sorvani::MiniGame::Coin {

void BridgeFailure::Report() {
    try {
        // Rethrown to recover its type; with no exception being handled, this would call
        // std::terminate.
        throw;
    } catch (const std::exception& e) {
        Report(e);
    } catch (...) {
        Report(std::runtime_error(Engine::Log::Describe(std::current_exception())));
    }
}

void BridgeFailure::Report(const std::exception& error) {
    Engine::Log::Exception(error);
    if (auto* overlay = DebugManager::I()) {
        overlay->SetErrorText(error);
    }
}

}  // namespace Sorvani::MiniGame::Coin
