#include "engine/store/StoreFailure.h"

namespace CoinShell::Engine::Store {

std::string_view ToString(PurchaseFailureReason reason) {
    // The switch has no default, so a compiler that checks enum switches can point out a member
    // added without a name.
    switch (reason) {
        case PurchaseFailureReason::PurchasingUnavailable:
            return "PurchasingUnavailable";
        case PurchaseFailureReason::ExistingPurchasePending:
            return "ExistingPurchasePending";
        case PurchaseFailureReason::ProductUnavailable:
            return "ProductUnavailable";
        case PurchaseFailureReason::SignatureInvalid:
            return "SignatureInvalid";
        case PurchaseFailureReason::UserCancelled:
            return "UserCancelled";
        case PurchaseFailureReason::PaymentDeclined:
            return "PaymentDeclined";
        case PurchaseFailureReason::DuplicateTransaction:
            return "DuplicateTransaction";
        case PurchaseFailureReason::Unknown:
            return "Unknown";
    }
    // Reached only by a number outside the enum, such as a cast 42; it reads the same as the real
    // member Unknown.
    return "Unknown";
}

std::string_view ToString(InitializationFailureReason reason) {
    switch (reason) {
        case InitializationFailureReason::PurchasingUnavailable:
            return "PurchasingUnavailable";
        case InitializationFailureReason::NoProductsAvailable:
            return "NoProductsAvailable";
        case InitializationFailureReason::AppNotKnown:
            return "AppNotKnown";
    }
    // This enum has no Unknown member, so here the text does mark a value outside it.
    return "Unknown";
}

std::string_view ToString(StoreSpecificPurchaseErrorCode code) {
    switch (code) {
        case StoreSpecificPurchaseErrorCode::None:
            return "None";
        // Not the same as None: purchases that StoreService itself refuses are recorded with this
        // code, since no store gave one.
        case StoreSpecificPurchaseErrorCode::Unknown:
            return "Unknown";
        case StoreSpecificPurchaseErrorCode::ClientInvalid:
            return "ClientInvalid";
        case StoreSpecificPurchaseErrorCode::PaymentCancelled:
            return "PaymentCancelled";
        case StoreSpecificPurchaseErrorCode::PaymentInvalid:
            return "PaymentInvalid";
        case StoreSpecificPurchaseErrorCode::PaymentNotAllowed:
            return "PaymentNotAllowed";
        case StoreSpecificPurchaseErrorCode::ProductNotAvailable:
            return "ProductNotAvailable";
        case StoreSpecificPurchaseErrorCode::BillingUnavailable:
            return "BillingUnavailable";
        case StoreSpecificPurchaseErrorCode::ItemAlreadyOwned:
            return "ItemAlreadyOwned";
    }
    return "Unknown";
}

}  // namespace CoinShell::Engine::Store
