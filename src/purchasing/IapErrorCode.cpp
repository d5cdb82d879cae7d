/*
 * Turns a store failure into the page's code: value 5 gives 305, a cancel by the user 391.
 */
#include "purchasing/IapErrorCode.h"

namespace Sorvani::MiniGame::Coin {

IapErrorCode ErrorCodeOf(Engine::PurchaseFailureReason reason) {
    if (reason == Engine::PurchaseFailureReason::UserCancelled) {
        return IapErrorCode::CancelPurchase;
    }
    return static_cast<IapErrorCode>(static_cast<std::int32_t>(reason) + 300);
}

}  // namespace Sorvani::MiniGame::Coin
