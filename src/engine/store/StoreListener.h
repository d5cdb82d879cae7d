#pragma once

#include <optional>
#include <string>

#include "engine/Lifetime.h"
#include "engine/store/StoreFailure.h"
#include "engine/store/StoreProduct.h"

namespace CoinShell::Engine::Store {

class StoreController;
class ExtensionProvider;

// What the listener answers for a delivery: Complete lets the store close the transaction at once;
// Pending keeps it open until the app confirms it, and the store delivers it again (for example at
// the next initialisation) while it stays open.
enum class PurchaseProcessingResult { Pending, Complete };

// One delivery.
struct PurchaseEventArgs {
    StoreProduct purchasedProduct;
    // The approval of a purchase the store deferred earlier, not the answer of a purchase under way.
    bool approvedAfterDeferral = false;
};

// The store service's listener. Every entry is called on the main thread. The service holds the
// listener through a WeakRef, so a listener whose life has ended before an answer is not called (an
// engine object destroyed at once hears nothing more, though it lives on until the end of the frame).
class StoreListener : public virtual Lifetime {
public:
    StoreListener() = default;
    StoreListener(const StoreListener&) = delete;
    StoreListener& operator=(const StoreListener&) = delete;
    virtual ~StoreListener() = default;

    virtual void OnInitializeFailed(InitializationFailureReason error,
                                    const std::optional<std::string>& message) = 0;
    virtual PurchaseProcessingResult ProcessPurchase(const PurchaseEventArgs& e) = 0;
    virtual void OnPurchaseFailed(const StoreProduct& product, PurchaseFailureReason reason) = 0;
    // The controller and the extensions belong to the service and live as long as it does.
    virtual void OnInitialized(StoreController& controller, ExtensionProvider& extensions) = 0;
    virtual void OnInitializeFailed(InitializationFailureReason error) = 0;
};

// A listener that receives failed purchases with their failure description. The service calls this
// entry in place of the plain one when the listener is detailed.
class DetailedStoreListener : public StoreListener {
public:
    using StoreListener::OnPurchaseFailed;
    virtual void OnPurchaseFailed(const StoreProduct& product,
                                  const PurchaseFailureDescription& failureDescription) = 0;
};

}  // namespace CoinShell::Engine::Store
