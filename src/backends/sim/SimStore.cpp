/*
 * Plays the store's side of initialisation, purchase and confirmation over a SimStoreState that
 * can outlive this object. Answers to requests are queued through Later, while a confirmation
 * takes effect at once. A delivered purchase adds an open transaction to the state, and each
 * successful initialisation delivers it again, if its product is requested, until ConfirmImpl
 * removes it. A purchase with neither a scripted outcome nor the default mode rests in waiting_
 * until Answer settles it.
 */
#include "backends/sim/SimStore.h"

#include <algorithm>
#include <utility>

#include "engine/Runtime.h"

namespace Engine::Sim {

SimStore::SimStore(std::shared_ptr<SimStoreState> state) : state_(std::move(state)) {}

void SimStore::Later(std::function<void()> work) {
    // The queued work uses this store through a plain pointer, so it carries a weak reference to
    // alive_ and is dropped if the store is destroyed before the queue reaches it.
    Runtime::Require().Post([alive = std::weak_ptr<bool>(alive_), work = std::move(work)] {
        if (!alive.expired()) {
            work();
        }
    });
}

void SimStore::FailNextInitialize(InitializationFailureReason reason, std::optional<std::string> message) {
    initFailures_.emplace_back(reason, std::move(message));
}

void SimStore::InitializeImpl(const InitializeRequest& request) {
    initializeRequests_.push_back(request);
    mode_ = request.mode;
    // Armed failures are used one per initialisation, in the order given. The request and its mode
    // are already recorded by then, even though the initialisation fails.
    if (!initFailures_.empty()) {
        auto failure = std::move(initFailures_.front());
        initFailures_.pop_front();
        Later([this, failure] { ReportInitializeFailed(failure.first, failure.second); });
        return;
    }
    std::vector<StoreProduct> catalogue;
    for (const auto& definition : request.products) {
        StoreProduct product;
        product.definition = definition;
        // The catalogue is searched by storeSpecificId, but open transactions by the definition's
        // id. A product the catalogue lacks is still reported, with the default availability and
        // metadata of StoreProduct.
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
        std::vector<StoreProduct> open;
        // The open transactions are read when the work runs, so one confirmed since the request is
        // not delivered again. A product with two open transactions gets two deliveries, although
        // its catalogue entry shows only the first. Transactions of products not in the request
        // are passed over and stay open.
        for (const auto& transaction : state_->open) {
            auto product = std::find_if(catalogue.begin(), catalogue.end(), [&](const StoreProduct& p) {
                return p.definition.id == transaction.productId;
            });
            if (product != catalogue.end()) {
                StoreProduct delivery = *product;
                delivery.transactionID = transaction.transactionID;
                delivery.receipt = transaction.receipt;
                open.push_back(std::move(delivery));
            }
        }
        ReportInitialized(std::move(catalogue), open);
    });
}

void SimStore::PurchaseImpl(const StoreProduct& product) {
    purchaseRequests_.push_back(product.definition.id);
    // A scripted outcome goes before the mode, so it answers the purchase even where the user
    // would be asked.
    if (!scripted_.empty()) {
        SimPurchaseOutcome outcome = std::move(scripted_.front());
        scripted_.pop_front();
        AnswerLater(product, std::move(outcome));
    } else if (mode_ == TestStoreMode::Default) {
        AnswerLater(product, SimPurchaseOutcome::Delivered());
    } else {
        // There is room for one waiting purchase, and a later one takes its place.
        waiting_ = product;
    }
}

bool SimStore::Answer(SimPurchaseOutcome outcome) {
    if (!waiting_) {
        return false;
    }
    // The purchase stops waiting before its answer is queued, so a second Answer in the same frame
    // returns false.
    StoreProduct product = *std::exchange(waiting_, std::nullopt);
    AnswerLater(product, std::move(outcome));
    return true;
}

void SimStore::AnswerLater(const StoreProduct& product, SimPurchaseOutcome outcome) {
    // Product and outcome are copied into the work, because the caller's references may be gone
    // when it runs.
    Later([this, product, outcome = std::move(outcome)] { AnswerNow(product, outcome); });
}

void SimStore::AnswerNow(const StoreProduct& product, const SimPurchaseOutcome& outcome) {
    switch (outcome.kind) {
        case SimPurchaseOutcome::Kind::Delivered: {
            // The counter lives in the shared state, so identifiers go on after a simulated
            // restart: if "sim-1" was given before it, the next is "sim-2".
            SimTransaction transaction{
                product.definition.id, "sim-" + std::to_string(state_->nextTransaction++), {}};
            transaction.receipt = R"({"Store":"SimStore","TransactionID":")" + transaction.transactionID +
                                  R"(","Payload":")" + product.definition.storeSpecificId + R"("})";
            // The transaction is opened before the purchase is reported, so that an app confirming
            // from within the report finds it to close.
            state_->open.push_back(transaction);
            StoreProduct delivery = CatalogueEntry(product.definition.id);
            delivery.transactionID = transaction.transactionID;
            delivery.receipt = transaction.receipt;
            ReportPurchased(delivery);
            break;
        }
        case SimPurchaseOutcome::Kind::Failed: {
            StoreProduct failed = CatalogueEntry(product.definition.id);
            auto open = std::find_if(state_->open.begin(), state_->open.end(), [&](const SimTransaction& t) {
                return t.productId == product.definition.id;
            });
            // Only the presence of outcome.receipt matters, not its text: identifier and receipt
            // come from the product's first open transaction.
            if (outcome.receipt && open != state_->open.end()) {
                failed.transactionID = open->transactionID;
                failed.receipt = open->receipt;
            }
            ReportPurchaseFailed(failed, outcome.reason, outcome.message, outcome.code);
            break;
        }
        case SimPurchaseOutcome::Kind::Deferred:
            // The purchase waits again before the report, so Answer can settle it from then on,
            // and may even defer it once more.
            waiting_ = product;
            ReportDeferred(CatalogueEntry(product.definition.id));
            break;
    }
}

void SimStore::ConfirmImpl(const StoreProduct& delivery) {
    auto it = std::find_if(state_->open.begin(), state_->open.end(), [&](const SimTransaction& t) {
        return t.transactionID == delivery.transactionID;
    });
    // The result is noted before the erase, which makes the iterator invalid. An unknown or
    // repeated confirmation closes nothing but is still recorded: confirming "sim-1" twice records
    // closed as true, then false.
    bool closed = it != state_->open.end();
    if (closed) {
        state_->open.erase(it);
    }
    state_->confirmations.push_back({delivery.definition.id, delivery.transactionID, closed});
}

}  // namespace Engine::Sim
