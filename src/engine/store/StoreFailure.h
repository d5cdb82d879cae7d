#pragma once

#include <string>
#include <string_view>

namespace CoinShell::Engine::Store {

// Why a purchase failed. The values are the store's own.
enum class PurchaseFailureReason {
    PurchasingUnavailable = 0,
    ExistingPurchasePending = 1,
    ProductUnavailable = 2,
    SignatureInvalid = 3,
    UserCancelled = 4,
    PaymentDeclined = 5,
    DuplicateTransaction = 6,
    Unknown = 7,
};

// Why the store could not be initialised.
enum class InitializationFailureReason {
    PurchasingUnavailable = 0,
    NoProductsAvailable = 1,
    AppNotKnown = 2
};

// The error a particular store reported for the last failed purchase. Only its name is shown.
enum class StoreSpecificPurchaseErrorCode {
    None = 0,
    Unknown,
    ClientInvalid,
    PaymentCancelled,
    PaymentInvalid,
    PaymentNotAllowed,
    ProductNotAvailable,
    BillingUnavailable,
    ItemAlreadyOwned,
};

// The detailed account of a failed purchase.
struct PurchaseFailureDescription {
    std::string productId;
    PurchaseFailureReason reason = PurchaseFailureReason::Unknown;
    std::string message;
};

// Member names, for the log.
std::string_view ToString(PurchaseFailureReason reason);
std::string_view ToString(InitializationFailureReason reason);
std::string_view ToString(StoreSpecificPurchaseErrorCode code);

}  // namespace CoinShell::Engine::Store
