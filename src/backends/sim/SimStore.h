#pragma once

#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/store/StoreService.h"

namespace CoinShell::Backends::Sim {

// A product the simulated store sells.
struct SimStoreItem {
    std::string id;
    std::string title;
    std::string description;
    std::string priceString;
    std::string isoCurrencyCode = "USD";
    double price = 0;
    bool availableToPurchase = true;
};

// A delivered transaction that the app has not confirmed.
struct SimTransaction {
    std::string productId;
    std::string transactionID;
    std::string receipt;
};

// One confirmation the app sent, and whether it closed an open transaction.
struct SimConfirmation {
    std::string productId;
    std::string transactionID;
    bool closed = false;
};

// What the store keeps on its side, so that it survives a simulated restart: give the same state to
// the next SimEngine.
struct SimStoreState {
    std::vector<SimStoreItem> catalogue;
    std::vector<SimTransaction> open;
    // Deferred purchases not yet approved, oldest first: each becomes open when it is approved.
    std::vector<SimTransaction> deferred;
    std::vector<SimConfirmation> confirmations;
    int nextTransaction = 1;
};

// How the simulated user and store answer one purchase.
struct SimPurchaseOutcome {
    enum class Kind { Delivered, Failed, Deferred };
    Kind kind = Kind::Delivered;
    Engine::Store::PurchaseFailureReason reason = Engine::Store::PurchaseFailureReason::Unknown;
    std::string message;
    Engine::Store::StoreSpecificPurchaseErrorCode code =
        Engine::Store::StoreSpecificPurchaseErrorCode::Unknown;
    // Asks the store to hand back the product's open transaction with the failure, as stores do for
    // a duplicate or pending purchase; with none open, the failure carries no receipt.
    std::optional<std::string> receipt;

    static SimPurchaseOutcome Delivered() { return {}; }
    static SimPurchaseOutcome Deferred() {
        SimPurchaseOutcome outcome;
        outcome.kind = Kind::Deferred;
        return outcome;
    }
    static SimPurchaseOutcome Failed(Engine::Store::PurchaseFailureReason reason, std::string message = {},
                                     std::optional<std::string> receipt = std::nullopt,
                                     Engine::Store::StoreSpecificPurchaseErrorCode code =
                                         Engine::Store::StoreSpecificPurchaseErrorCode::Unknown) {
        return {Kind::Failed, reason, std::move(message), code, std::move(receipt)};
    }
};

// The simulated store. Every answer arrives through the engine's hand-over queue, so on the frame
// after the request. Purchases take the next scripted outcome; without one, the default test-store
// mode delivers and the other modes wait for Answer (the user's choice in the store's dialog).
class SimStore : public Engine::Store::StoreService {
public:
    explicit SimStore(std::shared_ptr<SimStoreState> state);

    // The store's side.
    SimStoreState& State() { return *state_; }
    const std::shared_ptr<SimStoreState>& SharedState() const { return state_; }
    void AddItem(SimStoreItem item) { state_->catalogue.push_back(std::move(item)); }

    // The next initialisation fails with this reason (and message).
    void FailNextInitialize(Engine::Store::InitializationFailureReason reason,
                            std::optional<std::string> message = std::nullopt);
    void ScriptPurchase(SimPurchaseOutcome outcome) { scripted_.push_back(std::move(outcome)); }
    // Answers the purchase that waits for the user (or that was deferred). False when none waits.
    bool Answer(SimPurchaseOutcome outcome);
    // Approves the oldest deferred purchase the state holds (also one of an earlier run), on the
    // next frame. False when none is deferred.
    bool ApproveDeferred();
    // Opens a transaction of the product that the store does not deliver in this run (paid on
    // another device, or pending with the store): it reaches the app only handed back with a failed
    // purchase of that product, or at the next initialisation. Returns its identifier.
    std::string OpenUndelivered(const std::string& productId);
    const std::optional<Engine::Store::StoreProduct>& Waiting() const { return waiting_; }
    // Whether the purchase that waits is one the store deferred.
    bool WaitingIsDeferred() const { return waitingDeferral_.has_value(); }

    const std::vector<InitializeRequest>& InitializeRequests() const { return initializeRequests_; }
    const std::vector<std::string>& PurchaseRequests() const { return purchaseRequests_; }

protected:
    void InitializeImpl(const InitializeRequest& request) override;
    void PurchaseImpl(const Engine::Store::StoreProduct& product) override;
    void ConfirmImpl(const Engine::Store::StoreProduct& delivery) override;

private:
    void AnswerLater(const Engine::Store::StoreProduct& product, SimPurchaseOutcome outcome);
    void AnswerNow(const Engine::Store::StoreProduct& product, const SimPurchaseOutcome& outcome);
    void Approve(const std::string& transactionID);
    SimTransaction NewTransaction(const Engine::Store::StoreProduct& product);

    std::shared_ptr<SimStoreState> state_;
    std::deque<std::pair<Engine::Store::InitializationFailureReason, std::optional<std::string>>>
        initFailures_;
    std::deque<SimPurchaseOutcome> scripted_;
    std::optional<Engine::Store::StoreProduct> waiting_;
    // The transaction of the waiting purchase when the store deferred it.
    std::optional<std::string> waitingDeferral_;
    Engine::Store::TestStoreMode mode_ = Engine::Store::TestStoreMode::Default;
    std::vector<InitializeRequest> initializeRequests_;
    std::vector<std::string> purchaseRequests_;
};

}  // namespace CoinShell::Backends::Sim
