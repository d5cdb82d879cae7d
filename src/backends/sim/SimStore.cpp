/*
 * Plays the store's side of initialisation, purchase and confirmation on state that outlives the
 * instance. A request hands its answer to Later, and a purchase gets its transaction only when
 * that answer runs. A delivered purchase stays in the open list until ConfirmImpl removes it; a
 * deferred one sits in the deferred list until Approve moves it to open. waiting_ holds the
 * purchase that Answer may settle, and waitingDeferral_ is set only beside it, when that purchase
 * was deferred.
 */
#include "backends/sim/SimStore.h"

#include <algorithm>
#include <utility>

#include "engine/Runtime.h"

namespace CoinShell::Backends::Sim {

SimStore::SimStore(std::shared_ptr<SimStoreState> state) : state_(std::move(state)) {}

void SimStore::FailNextInitialize(Engine::Store::InitializationFailureReason reason,
                                  std::optional<std::string> message) {
    // Failures queue up, one per initialisation: after two calls the next two initialisations fail
    // and the third succeeds.
    initFailures_.emplace_back(reason, std::move(message));
}

void SimStore::InitializeImpl(const InitializeRequest& request) {
    initializeRequests_.push_back(request);
    mode_ = request.mode;
    if (!initFailures_.empty()) {
        auto failure = std::move(initFailures_.front());
        initFailures_.pop_front();
        Later([this, failure] { ReportInitializeFailed(failure.first, failure.second); });
        return;
    }
    std::vector<Engine::Store::StoreProduct> catalogue;
    for (const auto& definition : request.products) {
        Engine::Store::StoreProduct product;
        product.definition = definition;
        // Items are matched by the store's own identifier, but transactions below by the
        // definition's id. A product without an item stays in the list with no metadata filled in.
        auto item = std::find_if(state_->catalogue.begin(), state_->catalogue.end(),
                                 [&](const SimStoreItem& i) { return i.id == definition.storeSpecificId; });
        if (item != state_->catalogue.end()) {
            product.availableToPurchase = item->availableToPurchase;
            product.metadata = {item->title, item->description, item->priceString, item->isoCurrencyCode,
                                item->price};
        }
        // Like a real store, an entry shows the transaction that is still open for it.
        auto open = std::find_if(state_->open.begin(), state_->open.end(),
                                 [&](const SimTransaction& t) { return t.productId == definition.id; });
        if (open != state_->open.end()) {
            product.transactionID = open->transactionID;
            product.receipt = open->receipt;
        }
        catalogue.push_back(std::move(product));
    }
    Later([this, catalogue = std::move(catalogue)]() mutable {
        std::vector<Engine::Store::StoreProduct> open;
        // The open list is read when the answer runs, so a transaction opened since the request is
        // delivered too. A product with two open transactions is delivered twice, and a
        // transaction whose product was not requested is left out and stays open.
        for (const auto& transaction : state_->open) {
            auto product =
                std::find_if(catalogue.begin(), catalogue.end(), [&](const Engine::Store::StoreProduct& p) {
                    return p.definition.id == transaction.productId;
                });
            if (product != catalogue.end()) {
                Engine::Store::StoreProduct delivery = *product;
                delivery.transactionID = transaction.transactionID;
                delivery.receipt = transaction.receipt;
                open.push_back(std::move(delivery));
            }
        }
        ReportInitialized(std::move(catalogue), open);
    });
}

void SimStore::PurchaseImpl(const Engine::Store::StoreProduct& product) {
    purchaseRequests_.push_back(product.definition.id);
    if (!scripted_.empty()) {
        SimPurchaseOutcome outcome = std::move(scripted_.front());
        scripted_.pop_front();
        AnswerLater(product, std::move(outcome));
    } else if (mode_ == Engine::Store::TestStoreMode::Default) {
        AnswerLater(product, SimPurchaseOutcome::Delivered());
    } else {
        // A deferral nobody waits for stays with the store, to be approved with ApproveDeferred.
        waiting_ = product;
        // Left over from an earlier deferral, it would make Answer approve that old transaction
        // instead of settling this purchase.
        waitingDeferral_.reset();
    }
}

bool SimStore::Answer(SimPurchaseOutcome outcome) {
    if (!waiting_) {
        return false;
    }
    // Both fields are emptied before the answer is queued, so a second Answer returns false until
    // a purchase waits again.
    Engine::Store::StoreProduct product = *std::exchange(waiting_, std::nullopt);
    if (auto deferral = std::exchange(waitingDeferral_, std::nullopt)) {
        // The deferred purchase already has a transaction, say sim-3, so it goes through Approve,
        // which keeps that identifier and reports an approval. AnswerLater would create a second
        // transaction.
        if (outcome.kind == SimPurchaseOutcome::Kind::Delivered) {
            Later([this, transaction = *deferral] { Approve(transaction); });
            return true;
        }
        // A failure, or another deferral, drops the old transaction; another deferral gets a new
        // identifier when its answer runs.
        std::erase_if(state_->deferred,
                      [&](const SimTransaction& t) { return t.transactionID == *deferral; });
    }
    AnswerLater(product, std::move(outcome));
    return true;
}

bool SimStore::ApproveDeferred() {
    if (state_->deferred.empty()) {
        return false;
    }
    // When the oldest deferral is also the purchase that waits, it stops waiting, or a later
    // Answer would settle it again. An empty waitingDeferral_ equals no identifier, so a purchase
    // waiting for its first answer is left alone.
    if (waitingDeferral_ == state_->deferred.front().transactionID) {
        waiting_.reset();
        waitingDeferral_.reset();
    }
    Later([this, transaction = state_->deferred.front().transactionID] { Approve(transaction); });
    return true;
}

void SimStore::Approve(const std::string& transactionID) {
    auto it = std::find_if(state_->deferred.begin(), state_->deferred.end(),
                           [&](const SimTransaction& t) { return t.transactionID == transactionID; });
    // The entry leaves the list only here, not when the approval is queued. Two ApproveDeferred
    // calls before the hand-over therefore name the same transaction, and the second finds nothing
    // and reports nothing.
    if (it == state_->deferred.end()) {
        return;
    }
    // Copied out first, because the erase destroys the element.
    SimTransaction transaction = *it;
    state_->deferred.erase(it);
    state_->open.push_back(transaction);
    Engine::Store::StoreProduct delivery = CatalogueEntry(transaction.productId);
    delivery.transactionID = transaction.transactionID;
    delivery.receipt = transaction.receipt;
    ReportApproved(delivery);
}

std::string SimStore::OpenUndelivered(const std::string& productId) {
    SimTransaction transaction = NewTransaction(CatalogueEntry(productId));
    state_->open.push_back(transaction);
    return transaction.transactionID;
}

SimTransaction SimStore::NewTransaction(const Engine::Store::StoreProduct& product) {
    // The counter lives in the shared state, so identifiers do not repeat after a simulated
    // restart. With the counter at 1, the transaction is sim-1 and the next one is sim-2.
    SimTransaction transaction{product.definition.id, "sim-" + std::to_string(state_->nextTransaction++), {}};
    transaction.receipt = R"({"Store":"SimStore","TransactionID":")" + transaction.transactionID +
                          R"(","Payload":")" + product.definition.storeSpecificId + R"("})";
    return transaction;
}

void SimStore::AnswerLater(const Engine::Store::StoreProduct& product, SimPurchaseOutcome outcome) {
    // The lambda holds copies, as the caller's product may be gone when it runs.
    Later([this, product, outcome = std::move(outcome)] { AnswerNow(product, outcome); });
}

void SimStore::AnswerNow(const Engine::Store::StoreProduct& product, const SimPurchaseOutcome& outcome) {
    switch (outcome.kind) {
        case SimPurchaseOutcome::Kind::Delivered: {
            SimTransaction transaction = NewTransaction(product);
            state_->open.push_back(transaction);
            Engine::Store::StoreProduct delivery = CatalogueEntry(product.definition.id);
            delivery.transactionID = transaction.transactionID;
            delivery.receipt = transaction.receipt;
            ReportPurchased(delivery);
            break;
        }
        case SimPurchaseOutcome::Kind::Failed: {
            Engine::Store::StoreProduct failed = CatalogueEntry(product.definition.id);
            auto open = std::find_if(state_->open.begin(), state_->open.end(), [&](const SimTransaction& t) {
                return t.productId == product.definition.id;
            });
            // The outcome's receipt serves only as a flag: its text is not used, and the
            // identifier and receipt come from the product's first open transaction.
            if (outcome.receipt && open != state_->open.end()) {
                failed.transactionID = open->transactionID;
                failed.receipt = open->receipt;
            }
            ReportPurchaseFailed(failed, outcome.reason, outcome.message, outcome.code);
            break;
        }
        case SimPurchaseOutcome::Kind::Deferred: {
            // The transaction is the store's from now on; its approval may come in a later run.
            SimTransaction transaction = NewTransaction(product);
            state_->deferred.push_back(transaction);
            // The purchase waits again, now with its transaction, so that Answer can settle it and
            // ApproveDeferred can recognise it.
            waiting_ = product;
            waitingDeferral_ = transaction.transactionID;
            Engine::Store::StoreProduct deferred = CatalogueEntry(product.definition.id);
            deferred.transactionID = transaction.transactionID;
            ReportDeferred(deferred);
            break;
        }
    }
}

void SimStore::ConfirmImpl(const Engine::Store::StoreProduct& delivery) {
    auto it = std::find_if(state_->open.begin(), state_->open.end(), [&](const SimTransaction& t) {
        return t.transactionID == delivery.transactionID;
    });
    bool closed = it != state_->open.end();
    if (closed) {
        state_->open.erase(it);
    }
    // Recorded even when nothing was open under that identifier: confirming one delivery twice
    // leaves two records, the first with closed true and the second with false.
    state_->confirmations.push_back({delivery.definition.id, delivery.transactionID, closed});
}

}  // namespace CoinShell::Backends::Sim
