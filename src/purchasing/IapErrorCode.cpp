/*
 * Maps a store failure to the page's code: reason value 5 becomes 305, but a user's cancel becomes
 * 391.
 */
#include "purchasing/IapErrorCode.h"

using namespace CoinShell;

namespace Sorvani::MiniGame::Coin {

IapErrorCode ErrorCodeOf(Engine::Store::PurchaseFailureReason reason) {
    if (reason == Engine::Store::PurchaseFailureReason::UserCancelled) {
        return IapErrorCode::CancelPurchase;
    }
    return static_cast<IapErrorCode>(static_cast<std::int32_t>(reason) + 300);
}

}  // namespace Sorvani::MiniGame::Coin
