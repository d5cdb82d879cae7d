#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/store/StoreService.h"
#include "purchasing/PurchaseOutcome.h"
#include "util/Singleton.h"

namespace Sorvani::MiniGame::Coin {

// The only object that talks to the store: registers the catalogue, listens to the store, starts
// and confirms purchases, and logs what the store reports. Its one client is IapHandler.
class IapManager : public Singleton<IapManager>, public CoinShell::Engine::Store::DetailedStoreListener {
    CoinShell::Engine::Store::StoreController* storeController = nullptr;
    CoinShell::Engine::Store::AppleStoreExtension* appleExtensions = nullptr;
    CoinShell::Engine::Store::TransactionHistoryExtension* transactionHistoryExtensions = nullptr;
    // A purchase (or a forwarded remain purchase) is under way; decides where a delivery goes. Set by
    // PurchaseItem and StartPurchase, cleared by ConfirmPendingPurchase, CancelPurchase and a failure.
    bool isPurchaseInProgress = false;
    bool isInitialized = false;
    // The product whose purchase the store is still answering: only its delivery is the purchase's.
    std::optional<std::string> awaitedProduct;
    // The transaction of the awaited purchase once the store deferred it: only its approval answers
    // the purchase, and the page may stop waiting for it.
    std::optional<std::string> awaitedDeferral;
    // Tests arrange the awaited purchase through this peer.
    friend struct IapManagerTestPeer;

public:
    // Each callback is optional: an unset one drops its event, with an error line for those the page
    // waits for.
    std::function<void(const std::vector<CoinShell::Engine::Store::StoreProduct>&)> onCompleteInitialize;
    std::function<void(const std::string&)> onInitializeFailed;
    std::function<void(const CoinShell::Engine::Store::StoreProduct&,
                       CoinShell::Engine::Store::PurchaseFailureReason)>
        onPurchaseFailed;
    std::function<void(const CoinShell::Engine::Store::StoreProduct&)> onRemainProduct;
    std::function<void(const CoinShell::Engine::Store::StoreProduct&)> onPurchasedProduct;
    // The purchase under way was deferred; the product carries the transaction its approval brings.
    std::function<void(const CoinShell::Engine::Store::StoreProduct&)> onPurchaseDeferred;

    void Initialize(const std::vector<std::string>& productIds);
    // Refused, with the text logged, when a purchase may not start.
    PurchaseOutcome CanExecPurchaseProcess();
    // Refused, with the text logged, when the purchase was not started. The option is not used here.
    PurchaseOutcome PurchaseItem(const std::string& productId, const std::string& option);
    // Refused when called without a product; the store is then not told.
    PurchaseOutcome ConfirmPendingPurchase(
        const std::optional<CoinShell::Engine::Store::StoreProduct>& product);
    bool IsPurchaseInProgress() const { return isPurchaseInProgress; }
    // The store has not answered the purchase started last. A deferred one has been answered: the
    // store handed control back until someone approves it.
    bool IsAwaitingStore() const { return awaitedProduct.has_value() && !awaitedDeferral; }
    // Counts a purchase as under way that the store does not answer here: a forwarded remain one.
    void StartPurchase() { isPurchaseInProgress = true; }
    // Gives up waiting for the store: an answer that still comes is held as a remain purchase.
    void CancelPurchase() {
        isPurchaseInProgress = false;
        awaitedProduct.reset();
        awaitedDeferral.reset();
    }

    // The store's listener entries.
    void OnPurchaseFailed(
        const CoinShell::Engine::Store::StoreProduct& product,
        const CoinShell::Engine::Store::PurchaseFailureDescription& failureDescription) override;
    void OnInitializeFailed(CoinShell::Engine::Store::InitializationFailureReason error,
                            const std::optional<std::string>& message) override;
    CoinShell::Engine::Store::PurchaseProcessingResult ProcessPurchase(
        const CoinShell::Engine::Store::PurchaseEventArgs& e) override;
    void OnPurchaseFailed(const CoinShell::Engine::Store::StoreProduct& product,
                          CoinShell::Engine::Store::PurchaseFailureReason reason) override;
    void OnInitialized(CoinShell::Engine::Store::StoreController& controller,
                       CoinShell::Engine::Store::ExtensionProvider& extensions) override;
    void OnInitializeFailed(CoinShell::Engine::Store::InitializationFailureReason error) override;
    // Registered with the Apple-store extension.
    void OnDeferred(const CoinShell::Engine::Store::StoreProduct& item);

protected:
    void Awake() override;
};

}  // namespace Sorvani::MiniGame::Coin
