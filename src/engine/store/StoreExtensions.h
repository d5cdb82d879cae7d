#pragma once

#include <functional>
#include <optional>
#include <type_traits>

#include "engine/store/StoreFailure.h"
#include "engine/store/StoreProduct.h"

namespace CoinShell::Engine::Store {

class StoreService;

// The Apple-store extension: a purchase that waits for approval (ask to buy) is reported to the
// deferred-purchase listener; its outcome arrives later as a delivery or a failure. On other stores
// the listener is kept and called only when the store defers a purchase.
class AppleStoreExtension {
public:
    explicit AppleStoreExtension(StoreService& service) : service_(service) {}
    AppleStoreExtension(const AppleStoreExtension&) = delete;
    AppleStoreExtension& operator=(const AppleStoreExtension&) = delete;

    void RegisterPurchaseDeferredListener(std::function<void(const StoreProduct&)> listener);

private:
    StoreService& service_;
};

// What the store recorded about the last failed purchase.
class TransactionHistoryExtension {
public:
    explicit TransactionHistoryExtension(StoreService& service) : service_(service) {}
    TransactionHistoryExtension(const TransactionHistoryExtension&) = delete;
    TransactionHistoryExtension& operator=(const TransactionHistoryExtension&) = delete;

    // None until a purchase failed.
    StoreSpecificPurchaseErrorCode GetLastStoreSpecificPurchaseErrorCode() const;
    std::optional<PurchaseFailureDescription> GetLastPurchaseFailureDescription() const;

private:
    StoreService& service_;
};

// Hands out the extensions by kind.
class ExtensionProvider {
public:
    ExtensionProvider(AppleStoreExtension& apple, TransactionHistoryExtension& history)
        : apple_(apple), history_(history) {}
    ExtensionProvider(const ExtensionProvider&) = delete;
    ExtensionProvider& operator=(const ExtensionProvider&) = delete;

    template <typename T>
    T& GetExtension() {
        if constexpr (std::is_same_v<T, AppleStoreExtension>) {
            return apple_;
        } else {
            static_assert(std::is_same_v<T, TransactionHistoryExtension>, "no such store extension");
            return history_;
        }
    }

private:
    AppleStoreExtension& apple_;
    TransactionHistoryExtension& history_;
};

}  // namespace CoinShell::Engine::Store
