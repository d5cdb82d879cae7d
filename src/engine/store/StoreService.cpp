#include "engine/store/StoreService.h"

#include <algorithm>
#include <stdexcept>

#include "engine/Runtime.h"

namespace CoinShell::Engine::Store {

StoreService::StoreService()
    : controller_(*this), apple_(*this), history_(*this), extensions_(apple_, history_) {}

StoreService::~StoreService() = default;

void StoreService::Initialize(StoreListener& listener, const ConfigurationBuilder& builder) {
    listener_ = &listener;
    InitializeImpl({builder.Products(), builder.Module().testStoreMode});
}

StoreListener* StoreService::LiveListener() const {
    return listener_.Get();
}

std::optional<StoreProduct> StoreService::FindProduct(const std::string& productId) const {
    auto it = std::find_if(catalogue_.begin(), catalogue_.end(),
                           [&](const StoreProduct& p) { return p.definition.id == productId; });
    if (it == catalogue_.end()) {
        return std::nullopt;
    }
    return *it;
}

// Always yields a product, so that a failure can be reported for an identifier the catalogue
// lacks; the type Consumable is then only a filler.
StoreProduct StoreService::CatalogueEntry(const std::string& productId) const {
    if (auto found = FindProduct(productId)) {
        return *found;
    }
    StoreProduct bare;
    bare.definition = {productId, productId, ProductType::Consumable};
    return bare;
}

// Refusals are checked in a fixed order: store not initialised, product unavailable, other
// purchase under way. An unavailable product is therefore reported as such even while another
// purchase runs.
void StoreService::InitiatePurchase(const std::string& productId) {
    if (!initialized_) {
        FailLater(productId, PurchaseFailureReason::PurchasingUnavailable, "the store is not initialised");
        return;
    }
    auto product = FindProduct(productId);
    if (!product || !product->availableToPurchase) {
        FailLater(productId, PurchaseFailureReason::ProductUnavailable,
                  "the product is not available for purchase");
        return;
    }
    if (underWay_) {
        FailLater(productId, PurchaseFailureReason::ExistingPurchasePending, "another purchase is under way");
        return;
    }
    // Set before PurchaseImpl, so that an outcome reported during that call clears it and is not
    // overwritten afterwards.
    underWay_ = productId;
    PurchaseImpl(*product);
}

void StoreService::Later(std::function<void()> work) {
    // Answers posted to the main thread are dropped once this service is gone.
    Runtime::Require().Post([self = WeakRef<StoreService>(this), work = std::move(work)] {
        if (self) {
            work();
        }
    });
}

void StoreService::FailLater(const std::string& productId, PurchaseFailureReason reason,
                             std::string message) {
    Later([this, productId, reason, message = std::move(message)]() mutable {
        // A purchase that never started must not end the one under way.
        NotifyFailure(CatalogueEntry(productId), reason, std::move(message),
                      StoreSpecificPurchaseErrorCode::Unknown);
    });
}

void StoreService::ConfirmPendingPurchase(const StoreProduct& product) {
    // A product without a transaction, such as a plain catalogue entry, has nothing to close.
    if (product.transactionID.empty()) {
        return;
    }
    // Once the transaction has left open_, NotifyFailure no longer passes on its receipt.
    open_.erase(product.transactionID);
    for (auto& entry : catalogue_) {
        if (entry.transactionID == product.transactionID) {
            entry.transactionID.clear();
            entry.receipt.reset();
        }
    }
    ConfirmImpl(product);
}

void StoreService::SetDeferredListener(std::function<void(const StoreProduct&)> listener) {
    deferredListener_ = std::move(listener);
}

void StoreService::ReportInitialized(std::vector<StoreProduct> catalogue,
                                     const std::vector<StoreProduct>& openDeliveries) {
    bool anyAvailable = std::any_of(catalogue.begin(), catalogue.end(),
                                    [](const StoreProduct& p) { return p.availableToPurchase; });
    // A catalogue with nothing to buy counts as a failure, and an empty one does too. An earlier
    // catalogue and initialized_ stay as they were.
    if (!anyAvailable) {
        ReportInitializeFailed(InitializationFailureReason::NoProductsAvailable);
        return;
    }
    catalogue_ = std::move(catalogue);
    // Set before the callback, so the listener can start a purchase from within OnInitialized.
    initialized_ = true;
    if (StoreListener* listener = LiveListener()) {
        listener->OnInitialized(controller_, extensions_);
    }
    // Open deliveries follow OnInitialized, so the listener has its controller by the time
    // ProcessPurchase is called. Those for products outside the catalogue are skipped.
    for (const auto& delivery : openDeliveries) {
        if (FindProduct(delivery.definition.id)) {
            ReportPurchased(delivery);
        }
    }
}

void StoreService::ReportInitializeFailed(InitializationFailureReason reason,
                                          const std::optional<std::string>& message) {
    StoreListener* listener = LiveListener();
    if (!listener) {
        return;
    }
    if (message) {
        listener->OnInitializeFailed(reason, message);
    } else {
        listener->OnInitializeFailed(reason);
    }
}

void StoreService::ReportPurchased(const StoreProduct& delivery) {
    if (underWay_ == delivery.definition.id) {
        underWay_.reset();
    }
    Deliver(delivery, false);
}

void StoreService::ReportApproved(const StoreProduct& delivery) {
    Deliver(delivery, true);
}

void StoreService::Deliver(const StoreProduct& delivery, bool approvedAfterDeferral) {
    // The catalogue entry is left as it is: a copy of the delivery there would outlive its
    // confirmation and reach the app again with a later failure of the product.
    if (!delivery.transactionID.empty()) {
        open_[delivery.transactionID] = delivery;
    }
    StoreListener* listener = LiveListener();
    if (!listener) {
        return;
    }
    if (listener->ProcessPurchase({delivery, approvedAfterDeferral}) == PurchaseProcessingResult::Complete) {
        ConfirmPendingPurchase(delivery);
    }
}

// For purchases that did reach the store: unlike FailLater, this ends the one under way if the
// product matches, then shares NotifyFailure.
void StoreService::ReportPurchaseFailed(const StoreProduct& product, PurchaseFailureReason reason,
                                        std::string message, StoreSpecificPurchaseErrorCode code) {
    if (underWay_ == product.definition.id) {
        underWay_.reset();
    }
    NotifyFailure(product, reason, std::move(message), code);
}

void StoreService::NotifyFailure(const StoreProduct& product, PurchaseFailureReason reason,
                                 std::string message, StoreSpecificPurchaseErrorCode code) {
    // Recorded before the listener is looked up, so the transaction history is right even when
    // nobody hears of the failure, and already up to date inside the callback.
    lastErrorCode_ = code;
    lastFailure_ = PurchaseFailureDescription{product.definition.id, reason, std::move(message)};
    StoreListener* listener = LiveListener();
    if (!listener) {
        return;
    }
    // The app takes a failed product with a receipt for an open transaction and delivers it, so a
    // receipt of anything but a transaction still open here must not reach it.
    StoreProduct failed = product;
    auto open = failed.transactionID.empty() ? open_.end() : open_.find(failed.transactionID);
    // Both transaction and product must match. If t1 was delivered for product A and answered
    // Pending, a failure of A carrying t1 keeps the identifier and gets the receipt from open_;
    // after t1 is confirmed, the same failure arrives with neither.
    if (open != open_.end() && open->second.definition.id == failed.definition.id) {
        failed.receipt = open->second.receipt;
    } else {
        failed.transactionID.clear();
        failed.receipt.reset();
    }
    // The kind of listener is found at run time, and just one of the two entries is called.
    if (auto* detailed = dynamic_cast<DetailedStoreListener*>(listener)) {
        detailed->OnPurchaseFailed(failed, *lastFailure_);
    } else {
        listener->OnPurchaseFailed(failed, reason);
    }
}

void StoreService::ReportDeferred(const StoreProduct& product) {
    if (underWay_ == product.definition.id) {
        underWay_.reset();
    }
    if (deferredListener_ && LiveListener()) {
        deferredListener_(product);
    }
}

const std::vector<StoreProduct>& StoreController::AllProducts() const {
    return service_.Catalogue();
}
std::optional<StoreProduct> StoreController::WithId(const std::string& productId) const {
    return service_.FindProduct(productId);
}
void StoreController::InitiatePurchase(const StoreProduct& product) {
    // Only the identifier is passed on; availability is checked against the current catalogue, not
    // the caller's copy.
    service_.InitiatePurchase(product.definition.id);
}
void StoreController::InitiatePurchase(const std::string& productId) {
    service_.InitiatePurchase(productId);
}
void StoreController::ConfirmPendingPurchase(const StoreProduct& product) {
    service_.ConfirmPendingPurchase(product);
}

void AppleStoreExtension::RegisterPurchaseDeferredListener(
    std::function<void(const StoreProduct&)> listener) {
    service_.SetDeferredListener(std::move(listener));
}

StoreSpecificPurchaseErrorCode TransactionHistoryExtension::GetLastStoreSpecificPurchaseErrorCode() const {
    return service_.LastStoreSpecificErrorCode();
}
std::optional<PurchaseFailureDescription> TransactionHistoryExtension::GetLastPurchaseFailureDescription()
    const {
    return service_.LastFailureDescription();
}

StoreService& Purchasing::Store() {
    auto* provider = dynamic_cast<StoreProvider*>(&Runtime::Require().GetPlatform());
    if (!provider) {
        throw std::logic_error("this platform has no store");
    }
    return provider->GetStore();
}
StandardPurchasingModule& Purchasing::StandardModule() {
    return Store().StandardModule();
}
void Purchasing::Initialize(StoreListener& listener, const ConfigurationBuilder& builder) {
    Store().Initialize(listener, builder);
}

}  // namespace CoinShell::Engine::Store
