#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/store/StoreFailure.h"
#include "engine/store/StoreProduct.h"
#include "util/Singleton.h"

namespace Sorvani::MiniGame::Coin {

class IapManager;

// The page-facing side of purchasing: checks the page's purchase requests, drives IapManager, keeps
// the option of each purchase, holds the deliveries the page has not confirmed yet and reports every
// outcome through its callbacks (an unset callback drops its event).
//
// A delivery is held in one of two places: the purchased product (the delivery of the purchase the
// page asked for, deposited at once) or the remain products (open deliveries the page has not
// credited: from earlier runs, cancelled after their deposit, or not confirmed because the page's
// save failed), offered to the page one after another, oldest first.
class IapHandler : public Singleton<IapHandler> {
    // Tests read and arrange the purchase state through this peer.
    friend struct IapHandlerTestPeer;

    std::vector<CoinShell::Engine::Store::StoreProduct> products;
    std::deque<CoinShell::Engine::Store::StoreProduct> remainProducts;
    std::optional<CoinShell::Engine::Store::StoreProduct> purchasedProduct;
    std::optional<std::string> paymentOption;
    // The options of the transactions delivered in this run, so that a failed write of the stored
    // settings cannot give a delivery another purchase's option.
    std::map<std::string, std::string> transactionOptions;
    // The transactions (and their products) whose option could not be stored: written again with the
    // next write of the settings, so that a later purchase's option cannot stand in for theirs.
    std::map<std::string, std::string> unwrittenOptions;
    // The first remain product was forwarded and waits for its confirmation.
    bool isRestoreProccessing = false;
    // The latest save of the page's data did not reach the disk, so a credit may be lost.
    bool isSaveFailed = false;
    // The purchase the store is still answering was asked by a document that has gone: its answer
    // is held for the document of now, not deposited to it.
    bool isAnswerForGoneDocument = false;

public:
    std::function<void(const std::string& message)> onInitializeFailed;
    std::function<void(const std::vector<CoinShell::Engine::Store::StoreProduct>& products)>
        onFinishInitialize;
    std::function<void(const std::string& productId)> onFoundRemainProduct;
    std::function<void(std::int32_t errorCode, const std::string& message)> onStartPurchaseError;
    std::function<void(const std::string& productId, std::int32_t errorCode)> onPurchaseFailed;
    std::function<void(std::int32_t errorCode, const std::string& message)> onForwardRemainPurchaseError;
    std::function<void(const CoinShell::Engine::Store::StoreProduct& product,
                       const std::optional<std::string>& option)>
        onDeposit;

    void InitializeIap(const std::vector<std::string>& productIds);
    void PurchaseProduct(const std::string& productId, const std::string& option);
    void ForwardRemainPurchase();
    void CancelPurchase();
    void ConfirmPendingPurchase(const std::string& productId);
    // Whether the page's latest save (its save text stored or deleted) reached the disk. While it did
    // not, confirmations keep their transactions open.
    void SetSaveStored(bool stored);
    // A new document of the page started (a reload, a reload after a crash, a navigation): a deposit
    // the old one received and did not confirm is offered again as a remain purchase, a deferred wait
    // ends, and a purchase the store is still answering stays with the store.
    void OnNewDocument();
    // The deposit of this transaction did not run in the page (refused, failed or never evaluated):
    // it was not delivered, and is offered again as a remain purchase.
    void OnDepositNotDelivered(const std::string& transactionID);

    // The first catalogue entry with this identifier; nothing for an absent or empty identifier.
    std::optional<CoinShell::Engine::Store::StoreProduct> GetProductFromId(
        const std::optional<std::string>& productId) const;
    void SetPurchasedProduct(std::optional<CoinShell::Engine::Store::StoreProduct> product) {
        purchasedProduct = std::move(product);
    }
    // Makes the product the first remain product (or, with none, drops the first).
    void SetRemainProduct(std::optional<CoinShell::Engine::Store::StoreProduct> product);

    // Wires the manager's callbacks to this handler; the manager calls it when it wakes after the
    // handler.
    void ConnectTo(IapManager& manager);

protected:
    void Awake() override;

private:
    void OnCompleteIapInitialize(const std::vector<CoinShell::Engine::Store::StoreProduct>& storeProducts);
    void OnInitializeFailed(const std::string& message);
    void OnPurchasedProduct(const CoinShell::Engine::Store::StoreProduct& product);
    void OnRemainProduct(const CoinShell::Engine::Store::StoreProduct& processedProduct);
    // Keeps the purchase's option with the deferred transaction, which may be approved after the
    // page stopped waiting, or in a later run.
    void OnPurchaseDeferred(const CoinShell::Engine::Store::StoreProduct& product);
    // Keeps the purchase's option with the transaction, in memory and in the stored settings.
    void KeepOption(const CoinShell::Engine::Store::StoreProduct& product);
    // Writes the options that could not be stored before; those that fail again wait for the next try.
    void StoreUnwrittenOptions();
    void OnPurchaseFailed(const CoinShell::Engine::Store::StoreProduct& product,
                          CoinShell::Engine::Store::PurchaseFailureReason reason);
    void FinishPurchase();
    // The deposited transaction that waits for its confirmation goes back to the remain purchases.
    void TakeBackDeposit();
    // Whether the transaction is held already, as the purchased or a remain product.
    bool Holds(const CoinShell::Engine::Store::StoreProduct& product) const;
    // The option a deposit of this delivery carries.
    std::optional<std::string> OptionOf(const CoinShell::Engine::Store::StoreProduct& product) const;
    // The live store manager; a std::logic_error when the scene holds none.
    static IapManager& Manager();
};

}  // namespace Sorvani::MiniGame::Coin
