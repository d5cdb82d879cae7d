#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/store/ConfigurationBuilder.h"
#include "engine/store/PurchasingModule.h"
#include "engine/store/StoreController.h"
#include "engine/store/StoreExtensions.h"
#include "engine/store/StoreFailure.h"
#include "engine/store/StoreListener.h"
#include "engine/store/StoreProduct.h"

namespace CoinShell::Engine::Store {

// The store in-app purchasing service of a platform. This base keeps the listener, the catalogue,
// the purchase under way and the failure history, and does every check; a backend implements three
// hooks and answers through the Report operations, always on the main thread.
//
// The contract the listener can rely on:
// - Initialize answers on a later frame with OnInitialized, followed by one ProcessPurchase for every
//   transaction still open in the store, or with OnInitializeFailed. Every call asks the store again;
//   answers go to the listener of the latest call.
// - A delivery answered Pending stays open until ConfirmPendingPurchase; one answered Complete is
//   closed at once.
// - One purchase at a time: it ends with its delivery, its failure or its deferral. A deferred
//   purchase carries the transaction it will be approved as; its approval comes later (in this run or
//   a later one) as a delivery marked approvedAfterDeferral.
// - A purchase that cannot start (not initialised, unknown or unavailable product, another purchase
//   under way) fails on the next frame with PurchasingUnavailable, ProductUnavailable or
//   ExistingPurchasePending.
// - A failed product carries a transaction and a receipt only when that transaction was delivered
//   and is still open; catalogue entries drop a transaction once it is confirmed.
class StoreService : public virtual Lifetime {
public:
    StoreService();
    virtual ~StoreService();
    StoreService(const StoreService&) = delete;
    StoreService& operator=(const StoreService&) = delete;

    StandardPurchasingModule& StandardModule() { return module_; }
    void Initialize(StoreListener& listener, const ConfigurationBuilder& builder);
    bool IsInitialized() const { return initialized_; }

    // The operations behind the controller and the extensions.
    const std::vector<StoreProduct>& Catalogue() const { return catalogue_; }
    std::optional<StoreProduct> FindProduct(const std::string& productId) const;
    void InitiatePurchase(const std::string& productId);
    void ConfirmPendingPurchase(const StoreProduct& product);
    void SetDeferredListener(std::function<void(const StoreProduct&)> listener);
    StoreSpecificPurchaseErrorCode LastStoreSpecificErrorCode() const { return lastErrorCode_; }
    const std::optional<PurchaseFailureDescription>& LastFailureDescription() const { return lastFailure_; }
    // The product whose purchase is under way, or none.
    const std::optional<std::string>& PurchaseUnderWay() const { return underWay_; }

protected:
    struct InitializeRequest {
        std::vector<ProductDefinition> products;
        TestStoreMode mode = TestStoreMode::Default;
    };

    // Asks the store for the catalogue; answer with ReportInitialized or ReportInitializeFailed.
    virtual void InitializeImpl(const InitializeRequest& request) = 0;
    // Starts the purchase of an available catalogue entry; answer with ReportPurchased,
    // ReportPurchaseFailed or ReportDeferred (then, some time later, ReportApproved).
    virtual void PurchaseImpl(const StoreProduct& product) = 0;
    // Closes the open transaction of a delivery (its transactionID is not empty).
    virtual void ConfirmImpl(const StoreProduct& delivery) = 0;

    // The catalogue holds one entry per requested product in request order (an entry the store does
    // not sell is not available for purchase); the open deliveries are delivered after it. A catalogue
    // without any available entry is reported as NoProductsAvailable.
    void ReportInitialized(std::vector<StoreProduct> catalogue,
                           const std::vector<StoreProduct>& openDeliveries);
    void ReportInitializeFailed(InitializationFailureReason reason,
                                const std::optional<std::string>& message = std::nullopt);
    void ReportPurchased(const StoreProduct& delivery);
    void ReportPurchaseFailed(const StoreProduct& product, PurchaseFailureReason reason, std::string message,
                              StoreSpecificPurchaseErrorCode code);
    // The product carries the transaction that its approval will deliver.
    void ReportDeferred(const StoreProduct& product);
    // The approval of a deferred purchase: delivered like a purchase, marked approvedAfterDeferral.
    void ReportApproved(const StoreProduct& delivery);
    // The catalogue entry with this identifier, or a bare record that names it. It never carries a
    // transaction that this service saw confirmed.
    StoreProduct CatalogueEntry(const std::string& productId) const;
    // Runs work on the main thread after the current call, unless this service is destroyed first.
    void Later(std::function<void()> work);

private:
    StoreListener* LiveListener() const;
    void FailLater(const std::string& productId, PurchaseFailureReason reason, std::string message);
    void Deliver(const StoreProduct& delivery, bool approvedAfterDeferral);
    void NotifyFailure(const StoreProduct& product, PurchaseFailureReason reason, std::string message,
                       StoreSpecificPurchaseErrorCode code);

    StandardPurchasingModule module_;
    StoreController controller_;
    AppleStoreExtension apple_;
    TransactionHistoryExtension history_;
    ExtensionProvider extensions_;
    WeakRef<StoreListener> listener_;
    bool initialized_ = false;
    std::vector<StoreProduct> catalogue_;
    std::optional<std::string> underWay_;
    std::function<void(const StoreProduct&)> deferredListener_;
    // The deliveries reported and not confirmed, by transaction identifier: a failure may carry only
    // one of these.
    std::map<std::string, StoreProduct> open_;
    StoreSpecificPurchaseErrorCode lastErrorCode_ = StoreSpecificPurchaseErrorCode::None;
    std::optional<PurchaseFailureDescription> lastFailure_;
};

// A platform that has a store in-app purchasing service implements this beside Platform, whose own
// interfaces name nothing of the store layer above them.
class StoreProvider {
public:
    virtual StoreService& GetStore() = 0;

protected:
    StoreProvider() = default;
    StoreProvider(const StoreProvider&) = default;
    StoreProvider& operator=(const StoreProvider&) = default;
    ~StoreProvider() = default;
};

// Facade over the running platform's store service; a platform without one refuses.
class Purchasing {
public:
    static StoreService& Store();
    static StandardPurchasingModule& StandardModule();
    static void Initialize(StoreListener& listener, const ConfigurationBuilder& builder);
};

}  // namespace CoinShell::Engine::Store
