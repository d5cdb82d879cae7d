/*
 * Stands between the store and the callbacks that IapHandler wires up, and keeps the record of the
 * purchase under way. Initialize registers the catalogue, and the controller that arrives through
 * OnInitialized is what PurchaseItem and ConfirmPendingPurchase then work with.
 * isPurchaseInProgress holds back a second start, while awaitedProduct and awaitedDeferral decide
 * whether a store event belongs to the purchase under way. A delivery clears the two awaited
 * fields but leaves the flag set until ConfirmPendingPurchase or CancelPurchase; a failure of the
 * awaited product clears all three.
 */
#include "purchasing/IapManager.h"

#include "engine/Format.h"
#include "engine/Log.h"
#include "purchasing/IapHandler.h"
#include "purchasing/ProductInfo.h"

using namespace CoinShell;

namespace Sorvani::MiniGame::Coin {

namespace {
constexpr const char* NOT_INITIALIZED = "IapManager is not initialized.";
constexpr const char* NOW_PURCHASING = "now purchasing...";
constexpr const char* PRODUCT_ID_INVALID = "productId is invalid ...";
constexpr const char* NO_PRODUCT = "no product to confirm";

std::string PurchaseFailureLine(const Engine::Store::StoreProduct& product,
                                Engine::Store::PurchaseFailureReason reason) {
    return "[IapManager] Purchase failed. Product: '" + product.definition.id +
           "' Reason: " + std::string(Engine::Store::ToString(reason));
}
}  // namespace

void IapManager::Awake() {
    Singleton<IapManager>::Awake();
    // An instance that is not the registered one stops here, or it would point the handler's
    // wiring at itself.
    if (I() != this) {
        return;
    }
    // A handler that woke first waits for a live manager to wire itself to.
    if (IapHandler* handler = IapHandler::I()) {
        handler->ConnectTo(*this);
    }
}

void IapManager::Initialize(const std::vector<std::string>& productIds) {
    // A repeated call is answered at once with the catalogue the store already holds; the
    // identifiers passed this time are not registered.
    if (isInitialized) {
        if (onCompleteInitialize) {
            onCompleteInitialize(storeController->AllProducts());
        }
        return;
    }
    Engine::Store::StandardPurchasingModule& module = Engine::Store::Purchasing::StandardModule();
    module.testStoreMode = Engine::Store::TestStoreMode::StandardUser;
    Engine::Store::ConfigurationBuilder builder(module, {});
    for (const auto& productId : productIds) {
        Engine::Log::Info("[IAP] productId: " + productId + " productType: " +
                          std::string(Engine::Store::ToString(Engine::Store::ProductType::Consumable)));
        builder.AddProduct(productId, Engine::Store::ProductType::Consumable);
    }
    // The answer comes through OnInitialized or OnInitializeFailed. Only the first sets
    // isInitialized, so after a failure a later call goes through the whole registration again.
    Engine::Store::Purchasing::Initialize(*this, builder);
}

PurchaseOutcome IapManager::CanExecPurchaseProcess() {
    if (!isInitialized) {
        Engine::Log::Info(NOT_INITIALIZED);
        return PurchaseOutcome::Refused(NOT_INITIALIZED);
    }
    if (isPurchaseInProgress) {
        Engine::Log::Info(NOW_PURCHASING);
        return PurchaseOutcome::Refused(NOW_PURCHASING);
    }
    // Going ahead reserves nothing: the flag is raised by PurchaseItem or StartPurchase, not by
    // this check.
    return PurchaseOutcome::WentAhead();
}

PurchaseOutcome IapManager::PurchaseItem(const std::string& productId, const std::string& /*option*/) {
    if (PurchaseOutcome check = CanExecPurchaseProcess(); check.IsRefused()) {
        Engine::Log::Info(check.Reason());
        return check;
    }
    // The check above passes only once isInitialized is set, and OnInitialized stores the
    // controller before that, so the pointer is not null here.
    auto product = storeController->WithId(productId);
    if (!product || !product->availableToPurchase) {
        Engine::Log::Info(PRODUCT_ID_INVALID);
        return PurchaseOutcome::Refused(PRODUCT_ID_INVALID);
    }
    // Both fields must be set before the store is called: an answer arriving within
    // InitiatePurchase would otherwise find no awaited product, so a delivery would go to the
    // remain products and a failure would be ignored.
    isPurchaseInProgress = true;
    awaitedProduct = productId;
    storeController->InitiatePurchase(*product);
    return PurchaseOutcome::WentAhead();
}

PurchaseOutcome IapManager::ConfirmPendingPurchase(
    const std::optional<Engine::Store::StoreProduct>& product) {
    if (!product) {
        return PurchaseOutcome::Refused(NO_PRODUCT);
    }
    // Closes the transaction that ProcessPurchase left pending, then lowers the flag so that the
    // next purchase can start. The refusal above leaves the flag as it was.
    storeController->ConfirmPendingPurchase(*product);
    isPurchaseInProgress = false;
    return PurchaseOutcome::WentAhead();
}

void IapManager::OnPurchaseFailed(const Engine::Store::StoreProduct& product,
                                  const Engine::Store::PurchaseFailureDescription& failureDescription) {
    Engine::Log::Info(PurchaseFailureLine(product, failureDescription.reason) +
                      " Message: " + failureDescription.message);
    // The overload with the bare reason does all the state changes, so both store entries end a
    // purchase in the same way.
    OnPurchaseFailed(product, failureDescription.reason);
}

void IapManager::OnInitializeFailed(Engine::Store::InitializationFailureReason error,
                                    const std::optional<std::string>& message) {
    Engine::Log::Info("[IapManager] Billing failed to initialize!");
    std::string text = Engine::Format("[IapManager] Billing failed to initialize. Reason: {0}.",
                                      Engine::Store::ToString(error));
    // With the message "no network" the text ends in "More details: no network"; without one it
    // stops after the reason.
    if (message) {
        text += " More details: " + *message;
    }
    Engine::Log::Info(text);
    if (onInitializeFailed) {
        onInitializeFailed(text);
    } else {
        Engine::Log::Error("[IapManager] No purchase handler hears the failed initialisation.");
    }
}

Engine::Store::PurchaseProcessingResult IapManager::ProcessPurchase(
    const Engine::Store::PurchaseEventArgs& e) {
    const Engine::Store::StoreProduct& product = e.purchasedProduct;
    Engine::Log::Info("Purchase OK: " + product.definition.id);
    Engine::Log::Info("Receipt: " + product.receipt.value_or(""));
    // Only the delivery of the product being bought answers the purchase; any other (an open
    // transaction delivered again, an approval that arrives late) is left open for the page.
    // Once deferred, the purchase is answered by its own approval alone; an approval of an earlier
    // deferral never answers a purchase of now.
    const bool answersPurchase =
        isPurchaseInProgress && awaitedProduct == product.definition.id &&
        (awaitedDeferral ? e.approvedAfterDeferral && product.transactionID == *awaitedDeferral
                         : !e.approvedAfterDeferral);
    // With "coin" awaited and no deferral, a plain delivery of "coin" answers the purchase. Once
    // it is deferred as transaction "t7", only an approval carrying "t7" does; an approval of "t5"
    // or a plain delivery of "coin" goes to onRemainProduct.
    auto& callback = answersPurchase ? onPurchasedProduct : onRemainProduct;
    if (answersPurchase) {
        // Cleared before the callback runs, so a further delivery of the same product counts as a
        // remain product and IsAwaitingStore() is already false inside the callback.
        awaitedProduct.reset();
        awaitedDeferral.reset();
    }
    if (callback) {
        callback(product);
    } else {
        Engine::Log::Error("[IapManager] No purchase handler holds the delivery of " + product.definition.id +
                           "; it stays open in the store.");
    }
    // Pending is returned on every path, even with no callback set, because the transaction may
    // close only after the page has credited it.
    return Engine::Store::PurchaseProcessingResult::Pending;
}

void IapManager::OnPurchaseFailed(const Engine::Store::StoreProduct& product,
                                  Engine::Store::PurchaseFailureReason reason) {
    Engine::Log::Info(PurchaseFailureLine(product, reason));
    // The store reports failures only after it answered the initialisation, which gave the extension.
    if (transactionHistoryExtensions) {
        Engine::Log::Info("Store specific error code: " +
                          std::string(Engine::Store::ToString(
                              transactionHistoryExtensions->GetLastStoreSpecificPurchaseErrorCode())));
        if (auto description = transactionHistoryExtensions->GetLastPurchaseFailureDescription()) {
            Engine::Log::Info("Purchase failure description message: " + description->message);
        }
    }
    // An empty awaitedProduct equals no identifier, so a failure that arrives after CancelPurchase
    // is logged and goes no further.
    if (awaitedProduct != product.definition.id) {
        // A purchase that never started here must not end the one under way.
        return;
    }
    awaitedProduct.reset();
    awaitedDeferral.reset();
    if (onPurchaseFailed) {
        onPurchaseFailed(product, reason);
    }
    // Lowered only after the callback, so a PurchaseItem call made from inside it is still refused
    // as already purchasing.
    isPurchaseInProgress = false;
}

void IapManager::OnInitialized(Engine::Store::StoreController& controller,
                               Engine::Store::ExtensionProvider& extensions) {
    // The controller and the extensions are kept as plain pointers to objects the store owns, so
    // they have to outlive their use here.
    storeController = &controller;
    isInitialized = true;
    appleExtensions = &extensions.GetExtension<Engine::Store::AppleStoreExtension>();
    transactionHistoryExtensions = &extensions.GetExtension<Engine::Store::TransactionHistoryExtension>();
    // The listener holds a weak reference, so a deferral reported after the manager is gone does
    // nothing.
    appleExtensions->RegisterPurchaseDeferredListener(
        [self = Engine::WeakRef<IapManager>(this)](const Engine::Store::StoreProduct& item) {
            if (IapManager* manager = self.Get()) {
                manager->OnDeferred(item);
            }
        });
    Engine::Log::Info("Available items:");
    for (const auto& item : controller.AllProducts()) {
        // Unavailable products are left out of the log only; the callback below receives the full
        // list, and PurchaseItem refuses them by itself.
        if (!item.availableToPurchase) {
            continue;
        }
        Engine::Log::Info(item.definition.id + " - " + item.definition.storeSpecificId + " - " +
                          item.metadata.localizedTitle + " - " + item.metadata.localizedDescription + " - " +
                          item.metadata.isoCurrencyCode + " - " +
                          ProductInfo::PriceText(item.metadata.localizedPrice) + " - " +
                          item.metadata.localizedPriceString + " - " + item.transactionID + " - " +
                          item.receipt.value_or(""));
        if (!item.hasReceipt()) {
            Engine::Log::Info("the product should have a valid receipt");
        } else if (item.definition.type == Engine::Store::ProductType::Subscription) {
            Engine::Log::Info("subscription product is not supported.");
        } else {
            Engine::Log::Info("the product is not a subscription product");
        }
    }
    if (onCompleteInitialize) {
        onCompleteInitialize(controller.AllProducts());
    } else {
        Engine::Log::Error("[IapManager] No purchase handler hears the finished initialisation.");
    }
}

void IapManager::OnInitializeFailed(Engine::Store::InitializationFailureReason error) {
    OnInitializeFailed(error, std::nullopt);
}

void IapManager::OnDeferred(const Engine::Store::StoreProduct& item) {
    Engine::Log::Info("Purchase deferred: " + item.definition.id);
    // A deferral of another product, or one that comes after CancelPurchase, must not mark the
    // current purchase as deferred.
    if (awaitedProduct != item.definition.id) {
        return;
    }
    // Deferred again: the store answers with its latest transaction.
    awaitedDeferral = item.transactionID;
    // awaitedDeferral is set by now, so IsAwaitingStore() is false inside the callback. The flag
    // stays raised, so PurchaseItem keeps refusing although the store has handed control back.
    if (onPurchaseDeferred) {
        onPurchaseDeferred(item);
    }
}

}  // namespace Sorvani::MiniGame::Coin
