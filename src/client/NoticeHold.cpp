/*
 * A first-in, first-out queue that Hold fills and Release empties.
 */
#include "client/NoticeHold.h"

#include "engine/Log.h"

using namespace CoinShell;

namespace Sorvani::MiniGame::Coin {

void NoticeHold::Hold(const std::string& key, const std::string& value) {
    // With 32 held, the oldest goes before the new one is appended, so the count never passes 32.
    if (held_.size() == MAX_HELD) {
        Engine::Log::Warning("SendWebViewMessage: " + held_.front().first + " dropped: more than " +
                             std::to_string(MAX_HELD) + " notices held before the page loaded");
        held_.pop_front();
    }
    held_.emplace_back(key, value);
    Engine::Log::Info("SendWebViewMessage: " + key + " held until the page has loaded");
}

// Hold does not test holding_, so callers check IsHolding first.
std::deque<NoticeHold::Notice> NoticeHold::Release() {
    holding_ = false;
    return std::exchange(held_, {});
}

}  // namespace Sorvani::MiniGame::Coin
