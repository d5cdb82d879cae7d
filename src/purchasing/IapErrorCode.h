#pragma once

#include <cstdint>

#include "engine/store/StoreFailure.h"

namespace Sorvani::MiniGame::Coin {

// The codes the page receives for a failed purchase step.
enum class IapErrorCode : std::int32_t {
    None = 0,
    Debug = -1,
    ConnectionError = 101,
    IapStatusError = 201,
    ProductIdInvalid = 202,
    PurchasingUnavailable = 300,
    ExistingPurchasePending = 301,
    ProductUnavailable = 302,
    SignatureInvalid = 303,
    UserCancelled = 304,
    PaymentDeclined = 305,
    DuplicateTransaction = 306,
    UnknownPurchase = 307,
    CancelPurchase = 391,
    RemainPurchaseNotFound = 401,
    RestoreProcessing = 402,
};

// The code of a store failure: the reason's value plus 300, except that a cancel by the user gives
// CancelPurchase, so UserCancelled (304) never reaches the page.
IapErrorCode ErrorCodeOf(CoinShell::Engine::Store::PurchaseFailureReason reason);

}  // namespace Sorvani::MiniGame::Coin
