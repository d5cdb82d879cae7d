/*
 * Carries the page's purchase requests to the IapManager and the store's answers back, and holds
 * each delivered transaction until the page confirms it. A delivery is held in purchasedProduct
 * and handed out through onDeposit. If it is cancelled, not delivered or its document is replaced,
 * it moves to remainProducts, which blocks new purchases until ForwardRemainPurchase deposits the
 * front one again and it is confirmed. isRestoreProccessing tells that the front one is deposited
 * now. Options whose write failed wait in unwrittenOptions and are tried again at later steps.
 */
#include "purchasing/IapHandler.h"

#include <algorithm>
#include <exception>
#include <stdexcept>
#include <utility>

#include "engine/Application.h"
#include "engine/Log.h"
#include "purchasing/IapConfig.h"
#include "purchasing/IapErrorCode.h"
#include "purchasing/IapManager.h"
#include "purchasing/PurchaseOutcome.h"

using namespace CoinShell;

namespace Sorvani::MiniGame::Coin {

namespace {
constexpr const char* CONNECTION_NOT_FOUND = "connection not found.";
constexpr const char* REMAIN_NOT_FOUND = "remainPurchase not found.";
constexpr const char* REMAIN_PROCESSING = "remainPurchase is processing...";

std::int32_t Code(IapErrorCode code) {
    return static_cast<std::int32_t>(code);
}
}  // namespace

// Throws where a step cannot go on without a manager. Awake and OnNewDocument ask IapManager::I()
// themselves, as they accept that there is none.
IapManager& IapHandler::Manager() {
    IapManager* manager = IapManager::I();
    if (!manager) {
        throw std::logic_error("the scene holds no live IapManager");
    }
    return *manager;
}

void IapHandler::Awake() {
    Singleton<IapHandler>::Awake();
    if (I() != this) {
        // A duplicate handler is being destroyed.
        return;
    }
    IapManager* manager = IapManager::I();
    if (!manager) {
        Engine::Log::Error(
            "[IapHandler] The scene holds no live IapManager: purchases wait until one wakes.");
        // No callback is set on this path, so the store's answers reach this handler only once
        // ConnectTo has run.
        return;
    }
    ConnectTo(*manager);
}

void IapHandler::ConnectTo(IapManager& manager) {
    // The manager outlives no scene of its own: a handler destroyed before it must not be called.
    Engine::WeakRef<IapHandler> self(this);
    manager.onCompleteInitialize = [self](const std::vector<Engine::Store::StoreProduct>& storeProducts) {
        if (self) {
            self->OnCompleteIapInitialize(storeProducts);
        }
    };
    manager.onInitializeFailed = [self](const std::string& message) {
        if (self) {
            self->OnInitializeFailed(message);
        }
    };
    manager.onPurchaseFailed = [self](const Engine::Store::StoreProduct& product,
                                      Engine::Store::PurchaseFailureReason reason) {
        if (self) {
            self->OnPurchaseFailed(product, reason);
        }
    };
    manager.onRemainProduct = [self](const Engine::Store::StoreProduct& product) {
        if (self) {
            self->OnRemainProduct(product);
        }
    };
    manager.onPurchasedProduct = [self](const Engine::Store::StoreProduct& product) {
        if (self) {
            self->OnPurchasedProduct(product);
        }
    };
    manager.onPurchaseDeferred = [self](const Engine::Store::StoreProduct& product) {
        if (self) {
            self->OnPurchaseDeferred(product);
        }
    };
}

void IapHandler::InitializeIap(const std::vector<std::string>& productIds) {
    // An empty list starts nothing, and neither initialization callback is called for it here.
    if (productIds.empty()) {
        return;
    }
    Manager().Initialize(productIds);
}

// Each refusal returns before paymentOption or a flag changes, so a refused request leaves the
// state of an earlier purchase as it was. PurchaseItem comes last of the checks because its
// acceptance starts the purchase.
void IapHandler::PurchaseProduct(const std::string& productId, const std::string& option) {
    IapManager& manager = Manager();
    if (Engine::Application::internetReachability() == Platform::NetworkReachability::NotReachable) {
        if (onStartPurchaseError) {
            onStartPurchaseError(Code(IapErrorCode::ConnectionError), CONNECTION_NOT_FOUND);
        }
        return;
    }
    if (PurchaseOutcome check = manager.CanExecPurchaseProcess(); check.IsRefused()) {
        if (onStartPurchaseError) {
            onStartPurchaseError(Code(IapErrorCode::IapStatusError), check.Reason());
        }
        return;
    }
    // Held transactions have to be settled first, so the page is told the front product's
    // identifier. While that one is already deposited, the request ends without a callback.
    if (!remainProducts.empty()) {
        if (!isRestoreProccessing && onFoundRemainProduct) {
            onFoundRemainProduct(remainProducts.front().definition.id);
        }
        return;
    }
    if (PurchaseOutcome start = manager.PurchaseItem(productId, option); start.IsRefused()) {
        if (onStartPurchaseError) {
            onStartPurchaseError(Code(IapErrorCode::ProductIdInvalid), start.Reason());
        }
        return;
    }
    // Held before the write: the delivery carries the page's option whatever the settings do.
    paymentOption = option;
    // remainProducts is empty here, so no forwarded deposit can be open, and the coming answer
    // belongs to the document that asked just now.
    isRestoreProccessing = false;
    isAnswerForGoneDocument = false;
    // Before this purchase's option becomes the stored fallback, the earlier ones get their own keys.
    StoreUnwrittenOptions();
    // True while an earlier transaction of this product has no stored key of its own and may need
    // the product's option. Example: T1 of product A has option 7, which is stored under A's key
    // but not under T1's. A new purchase of A with option 9 then leaves A's key at 7 and writes 9
    // to the shared key only.
    const bool unwrittenOfProduct =
        std::any_of(unwrittenOptions.begin(), unwrittenOptions.end(),
                    [&](const auto& unwritten) { return unwritten.second == productId; });
    // The manager has accepted the purchase by now, so a failed write is logged and does not reach
    // the caller as an exception.
    try {
        IapConfig::SetGachaPurchaseOption(productId, option, unwrittenOfProduct);
    } catch (const std::exception& error) {
        Engine::Log::Error("[IapHandler] The option of " + productId +
                           " could not be stored: " + error.what());
    }
}

// Deposits the front of remainProducts again. The product stays at the front until it is
// confirmed, and a second call before that is answered with RestoreProcessing (402).
void IapHandler::ForwardRemainPurchase() {
    if (remainProducts.empty()) {
        Engine::Log::Info(REMAIN_NOT_FOUND);
        if (onForwardRemainPurchaseError) {
            onForwardRemainPurchaseError(Code(IapErrorCode::RemainPurchaseNotFound), REMAIN_NOT_FOUND);
        }
        return;
    }
    if (isRestoreProccessing) {
        Engine::Log::Info(REMAIN_PROCESSING);
        if (onForwardRemainPurchaseError) {
            onForwardRemainPurchaseError(Code(IapErrorCode::RestoreProcessing), REMAIN_PROCESSING);
        }
        return;
    }
    IapManager& manager = Manager();
    if (PurchaseOutcome check = manager.CanExecPurchaseProcess(); check.IsRefused()) {
        if (onForwardRemainPurchaseError) {
            onForwardRemainPurchaseError(Code(IapErrorCode::IapStatusError), check.Reason());
        }
        return;
    }
    // Read before any state changes: a failed read leaves the remain purchase to be forwarded again.
    std::optional<std::string> option = OptionOf(remainProducts.front());
    paymentOption = option;
    manager.StartPurchase();
    // Set before onDeposit, which may confirm at once: ConfirmPendingPurchase accepts the front
    // product only while this flag is true.
    isRestoreProccessing = true;
    if (onDeposit) {
        // A copy: the callback may confirm the product and so drop the held one.
        Engine::Store::StoreProduct product = remainProducts.front();
        onDeposit(product, option);
    }
}

// Ends a deposit without confirming it. A delivered product goes to the back of remainProducts, a
// forwarded one is still at the front, and both can be forwarded later.
void IapHandler::CancelPurchase() {
    if (purchasedProduct) {
        remainProducts.push_back(*std::exchange(purchasedProduct, std::nullopt));
    } else if (Manager().IsAwaitingStore()) {
        // Nothing was delivered yet: the store's answer still ends the purchase.
        Engine::Log::Info("[IapHandler] Cancel ignored: the store is still answering the purchase.");
        return;
    }
    isRestoreProccessing = false;
    FinishPurchase();
}

void IapHandler::ConfirmPendingPurchase(const std::string& productId) {
    // The delivered product is matched first, then the forwarded one. Example: with A waiting in
    // remainProducts but not forwarded, confirming A only writes a log line.
    const bool isPurchased = purchasedProduct && purchasedProduct->definition.id == productId;
    const bool isRemain = !isPurchased && isRestoreProccessing && !remainProducts.empty() &&
                          remainProducts.front().definition.id == productId;
    if (!isPurchased && !isRemain) {
        // Only a deposited transaction is confirmed; a held one the page never received stays open.
        Engine::Log::Info("[IapHandler] IapConfirmProduct " + productId + ": no deposit of it waits.");
        return;
    }
    // The flag holds until the next SetSaveStored, so until then every confirm of a deposit ends
    // here. A delivered product is moved to remainProducts; a forwarded one never left it.
    if (isSaveFailed) {
        Engine::Log::Error("[IapHandler] IapConfirmProduct " + productId +
                           " is not confirmed: the page's save did not reach the disk, so its transaction "
                           "stays open.");
        if (isPurchased) {
            remainProducts.push_back(*std::exchange(purchasedProduct, std::nullopt));
        }
        isRestoreProccessing = false;
        FinishPurchase();
        return;
    }
    // A copy, because the reset or pop_front below destroys the held product while its transaction
    // identifier is still needed.
    const Engine::Store::StoreProduct confirmed = isPurchased ? *purchasedProduct : remainProducts.front();
    // A held product is always confirmed: the manager refuses only a call without one.
    static_cast<void>(Manager().ConfirmPendingPurchase(confirmed));
    // Dropped only after the manager was called: if Manager() throws, the product is still held.
    if (isPurchased) {
        purchasedProduct.reset();
    } else {
        remainProducts.pop_front();
        isRestoreProccessing = false;
    }
    // Erased before the retry below, so that no key is written for a transaction that is closed.
    transactionOptions.erase(confirmed.transactionID);
    unwrittenOptions.erase(confirmed.transactionID);
    // The remaining options get their keys before FinishPurchase resets the shared option to "0",
    // which a transaction without a key could otherwise read.
    StoreUnwrittenOptions();
    // The transaction is confirmed already, so a failed reset can only be logged.
    try {
        IapConfig::FinishPurchase(productId, confirmed.transactionID);
    } catch (const std::exception& error) {
        Engine::Log::Error("[IapHandler] The option of " + productId +
                           " could not be reset: " + error.what());
    }
}

void IapHandler::OnNewDocument() {
    // Read first, as TakeBackDeposit clears both conditions.
    const bool held = purchasedProduct.has_value() || isRestoreProccessing;
    TakeBackDeposit();
    if (IapManager* manager = IapManager::I(); manager && manager->IsAwaitingStore()) {
        // The store's dialog is still open: its answer comes, and is held for whoever is there then.
        isAnswerForGoneDocument = true;
        Engine::Log::Info(
            "[IapHandler] A new document started while the store answers a purchase; its "
            "answer will be offered as a remain purchase.");
        return;
    }
    // No answer of the store is awaited past this point, so nothing else would end a purchase that
    // the old document left in progress.
    if (IapManager* manager = IapManager::I(); manager && manager->IsPurchaseInProgress()) {
        FinishPurchase();
    }
    if (held) {
        Engine::Log::Info(
            "[IapHandler] A new document started: the unconfirmed deposit is offered again as a "
            "remain purchase.");
    }
}

// Compares transactions, not products as the confirm does: a late report about T1 must not take
// back T2, a newer deposit of the same product.
void IapHandler::OnDepositNotDelivered(const std::string& transactionID) {
    const bool isPurchased = purchasedProduct && purchasedProduct->transactionID == transactionID;
    const bool isForwarded = !isPurchased && isRestoreProccessing && !remainProducts.empty() &&
                             remainProducts.front().transactionID == transactionID;
    if (!isPurchased && !isForwarded) {
        // Confirmed meanwhile, or taken back with its document already.
        return;
    }
    Engine::Log::Warning("[IapHandler] The deposit of transaction " + transactionID +
                         " did not run in the page; it is offered again as a remain purchase.");
    TakeBackDeposit();
    FinishPurchase();
}

// Turns the open deposit back into a remain purchase. For a forwarded one clearing the flag is
// enough, as it is still at the front. Ending the purchase in the manager is left to the caller.
void IapHandler::TakeBackDeposit() {
    if (purchasedProduct) {
        remainProducts.push_back(*std::exchange(purchasedProduct, std::nullopt));
    }
    isRestoreProccessing = false;
}

// Changes only the front. With A and B held, setting C leaves C and B, and setting none after that
// leaves B.
void IapHandler::SetRemainProduct(std::optional<Engine::Store::StoreProduct> product) {
    if (product) {
        if (remainProducts.empty()) {
            remainProducts.push_back(std::move(*product));
        } else {
            remainProducts.front() = std::move(*product);
        }
    } else if (!remainProducts.empty()) {
        remainProducts.pop_front();
    }
}

bool IapHandler::Holds(const Engine::Store::StoreProduct& product) const {
    // An empty identifier cannot tell two transactions apart, so such a product never counts as
    // held.
    if (product.transactionID.empty()) {
        return false;
    }
    if (purchasedProduct && purchasedProduct->transactionID == product.transactionID) {
        return true;
    }
    return std::any_of(
        remainProducts.begin(), remainProducts.end(),
        [&](const Engine::Store::StoreProduct& held) { return held.transactionID == product.transactionID; });
}

std::optional<std::string> IapHandler::OptionOf(const Engine::Store::StoreProduct& product) const {
    if (!IapConfig::IsGachaProduct(product.definition.id)) {
        return std::nullopt;
    }
    // Memory comes before the settings, as it also has the options whose write failed. A
    // transaction from an earlier run is not in the map and is read from the settings.
    if (auto kept = transactionOptions.find(product.transactionID); kept != transactionOptions.end()) {
        return kept->second;
    }
    return IapConfig::GetPurchaseOption(product.definition.id, product.transactionID);
}

// Returns a copy, which stays valid when a later initialization replaces the list. A missing,
// empty or unknown identifier gives none.
std::optional<Engine::Store::StoreProduct> IapHandler::GetProductFromId(
    const std::optional<std::string>& productId) const {
    if (!productId || productId->empty()) {
        return std::nullopt;
    }
    auto it = std::find_if(products.begin(), products.end(), [&](const Engine::Store::StoreProduct& p) {
        return p.definition.id == *productId;
    });
    if (it == products.end()) {
        return std::nullopt;
    }
    return *it;
}

void IapHandler::OnCompleteIapInitialize(const std::vector<Engine::Store::StoreProduct>& storeProducts) {
    // Replaced before the callback, so that GetProductFromId already answers from the new list
    // inside it.
    products = storeProducts;
    if (onFinishInitialize) {
        onFinishInitialize(products);
    }
}

void IapHandler::OnInitializeFailed(const std::string& message) {
    if (onInitializeFailed) {
        onInitializeFailed(message);
    }
}

void IapHandler::OnPurchasedProduct(const Engine::Store::StoreProduct& product) {
    if (Holds(product)) {
        // The store answered with a transaction that waits already: the purchase is over, and the
        // next request finds that transaction as a remain purchase.
        isAnswerForGoneDocument = false;
        FinishPurchase();
        return;
    }
    // Kept before the branches: a product held for a later document needs its option too, and
    // paymentOption may belong to another purchase by then.
    KeepOption(product);
    if (std::exchange(isAnswerForGoneDocument, false)) {
        // The document that asked has gone: the document of now finds it at its next request.
        remainProducts.push_back(product);
        FinishPurchase();
        return;
    }
    // Held before onDeposit, since a confirm made inside the callback finds the product only
    // through this field.
    purchasedProduct = product;
    if (onDeposit) {
        // A copy, so that a change of paymentOption during the callback does not reach its
        // argument.
        std::optional<std::string> option = paymentOption;
        onDeposit(product, option);
    }
}

// Ties the current purchase's option to a transaction. Without an identifier there is no key to
// store it under, so nothing is kept.
void IapHandler::KeepOption(const Engine::Store::StoreProduct& product) {
    if (!paymentOption || !IapConfig::IsGachaProduct(product.definition.id) ||
        product.transactionID.empty()) {
        return;
    }
    // Memory first: if the write below fails, OptionOf still finds the option during this run.
    transactionOptions[product.transactionID] = *paymentOption;
    StoreUnwrittenOptions();
    try {
        IapConfig::SetTransactionOption(product.definition.id, product.transactionID, *paymentOption);
        unwrittenOptions.erase(product.transactionID);
    } catch (const std::exception& error) {
        // The product is kept with the transaction because the retry needs it, and PurchaseProduct
        // searches for it here.
        unwrittenOptions[product.transactionID] = product.definition.id;
        Engine::Log::Error("[IapHandler] The option of transaction " + product.transactionID +
                           " could not be stored: " + error.what());
    }
}

void IapHandler::StoreUnwrittenOptions() {
    // There is no increment because each pass either erases its entry, which gives the next one,
    // or leaves the function. If T1, T2 and T3 are visited in this order and T2 fails, T2 and T3
    // stay for the next try.
    for (auto it = unwrittenOptions.begin(); it != unwrittenOptions.end();) {
        const auto option = transactionOptions.find(it->first);
        if (option == transactionOptions.end()) {
            it = unwrittenOptions.erase(it);
            continue;
        }
        try {
            IapConfig::SetTransactionOption(it->second, it->first, option->second);
        } catch (const std::exception&) {
            // Logged when it first failed; the next write tries again.
            return;
        }
        // Uses the identifier before the erase makes the iterator invalid.
        Engine::Log::Info("[IapHandler] The option of transaction " + it->first + " is stored now.");
        it = unwrittenOptions.erase(it);
    }
}

// ConfirmPendingPurchase goes by the latest report, so the result of a save has to arrive here
// before the confirm that depends on it.
void IapHandler::SetSaveStored(bool stored) {
    isSaveFailed = !stored;
    if (stored) {
        // The settings take writes again: the options that failed before go with them.
        StoreUnwrittenOptions();
    }
}

// Only records the option while paymentOption still belongs to this purchase. A later delivery
// with the same transaction identifier finds it through OptionOf.
void IapHandler::OnPurchaseDeferred(const Engine::Store::StoreProduct& product) {
    KeepOption(product);
}

void IapHandler::OnRemainProduct(const Engine::Store::StoreProduct& processedProduct) {
    Engine::Log::Info("remain!");
    Engine::Log::Info(processedProduct.definition.ToString());
    // A transaction reported again is not added twice. KeepOption is not called, as paymentOption
    // may belong to another purchase; the option is looked up when the product is forwarded.
    if (!Holds(processedProduct)) {
        remainProducts.push_back(processedProduct);
    }
}

void IapHandler::OnPurchaseFailed(const Engine::Store::StoreProduct& product,
                                  Engine::Store::PurchaseFailureReason reason) {
    IapErrorCode code = ErrorCodeOf(reason);
    // A failed purchase that has a receipt is kept as a remain purchase, unless the user cancelled
    // it or it is held already.
    if (reason != Engine::Store::PurchaseFailureReason::UserCancelled && product.hasReceipt() &&
        !Holds(product)) {
        remainProducts.push_back(product);
    }
    // Read before FinishPurchase, which clears the flag.
    const bool askedByGoneDocument = isAnswerForGoneDocument;
    FinishPurchase();
    if (askedByGoneDocument) {
        Engine::Log::Info("[IapHandler] The purchase of " + product.definition.id +
                          " failed after the document that asked for it had gone; no page is told.");
        return;
    }
    if (onPurchaseFailed) {
        onPurchaseFailed(product.definition.id, Code(code));
    }
}

// Ends the purchase in the manager, whatever its result. The flag is cleared so that the next
// purchase's answer is not taken for one that a gone document asked for. Held products and options
// stay untouched.
void IapHandler::FinishPurchase() {
    isAnswerForGoneDocument = false;
    Manager().CancelPurchase();
}

}  // namespace Sorvani::MiniGame::Coin
