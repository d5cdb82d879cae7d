/*
 * Acts as a store that takes no payment: a purchase is settled by a scripted answer, approved
 * outright, or put to the user in a dialog, depending on the answers given and the mode. Approved
 * and deferred purchases are written to records in the data folder before the engine hears of
 * them. Confirming closes a transaction there, and initialization delivers those still open and
 * takes up the deferrals left by an earlier run. The records are opened at first need and shared
 * by all these steps, while timers and dialog answers reach the store through weak references.
 */
#include "backends/desktop/gtk/DesktopTestStore.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "backends/desktop/gtk/TestStoreDialog.h"
#include "engine/Log.h"
#include "engine/Runtime.h"

namespace CoinShell::Backends::Desktop::Gtk {

namespace {
// Parse looks reasons up in this list and the dialog offers its failures in this order, so a
// reason left out can be neither scripted by its name nor chosen.
constexpr Engine::Store::PurchaseFailureReason ALL_REASONS[] = {
    Engine::Store::PurchaseFailureReason::PurchasingUnavailable,
    Engine::Store::PurchaseFailureReason::ExistingPurchasePending,
    Engine::Store::PurchaseFailureReason::ProductUnavailable,
    Engine::Store::PurchaseFailureReason::SignatureInvalid,
    Engine::Store::PurchaseFailureReason::UserCancelled,
    Engine::Store::PurchaseFailureReason::PaymentDeclined,
    Engine::Store::PurchaseFailureReason::DuplicateTransaction,
    Engine::Store::PurchaseFailureReason::Unknown,
};
// The longest scripted wait for an approval: a day.
constexpr std::int64_t MAX_APPROVAL_MS = 24LL * 60 * 60 * 1000;

// "5s" or "500ms" as milliseconds; none for any other text or a wait beyond a day.
std::optional<std::int64_t> ParseWait(std::string_view text) {
    std::int64_t scale = 0;
    // "ms" is tested before "s" because "500ms" ends in both: taken as seconds it would leave
    // "500m", which the digit check refuses.
    if (text.ends_with("ms")) {
        scale = 1;
        text.remove_suffix(2);
    } else if (text.ends_with("s")) {
        scale = 1000;
        text.remove_suffix(1);
    } else {
        return std::nullopt;
    }
    // Nine digits at most keep the arithmetic far from overflow: 999999999 seconds are
    // 999,999,999,000 ms, which fits in 64 bits and is then refused by the limit of a day.
    if (text.empty() || text.size() > 9) {
        return std::nullopt;
    }
    std::int64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        value = value * 10 + (c - '0');
    }
    value *= scale;
    // The limit itself is allowed: "86400s" gives 86,400,000 and passes, "86401s" does not.
    return value <= MAX_APPROVAL_MS ? std::optional(value) : std::nullopt;
}

// A fault-injection seam of the test store, for the crash tests: COIN_TEST_STORE_CRASH_AT=delivered
// kills the process once a new transaction is recorded and before anyone hears of it, and
// =confirming kills it when the app confirms, before the store records the confirmation. No signal
// from outside can hit those moments precisely.
void CrashIfAskedAt(std::string_view step) {
    const char* asked = std::getenv("COIN_TEST_STORE_CRASH_AT");
    if (asked && step == asked) {
        // SIGKILL cannot be caught, so no destructor or exit handler runs and just what was
        // already written survives, as in a real crash.
        std::raise(SIGKILL);
    }
}
}  // namespace

// Matches the whole text exactly, with case and spaces counting, and returns none for anything
// unknown. Approve and Defer carry Unknown merely to fill the field, as Answer reads the reason
// for Fail alone.
std::optional<StoreAnswer> StoreAnswer::Parse(const std::string& text) {
    if (text == "approve") {
        return StoreAnswer{Kind::Approve, Engine::Store::PurchaseFailureReason::Unknown};
    }
    if (text == "cancel") {
        return StoreAnswer{Kind::Fail, Engine::Store::PurchaseFailureReason::UserCancelled};
    }
    if (text == "defer") {
        return StoreAnswer{Kind::Defer, Engine::Store::PurchaseFailureReason::Unknown};
    }
    if (text.starts_with("defer:")) {
        // Skips the six characters of "defer:", so "defer:5s" parses "5s" into 5000 ms. A missing
        // or malformed wait makes the whole answer invalid instead of falling back to a plain
        // "defer".
        auto wait = ParseWait(std::string_view(text).substr(6));
        if (!wait) {
            return std::nullopt;
        }
        return StoreAnswer{Kind::Defer, Engine::Store::PurchaseFailureReason::Unknown, *wait};
    }
    for (auto reason : ALL_REASONS) {
        if (text == Engine::Store::ToString(reason)) {
            return StoreAnswer{Kind::Fail, reason};
        }
    }
    return std::nullopt;
}

// Splits at commas without trimming: "cancel,defer:5s" gives two answers. One bad entry voids the
// whole sequence, so a typing error cannot shift the later answers to other purchases.
std::optional<std::vector<StoreAnswer>> StoreAnswer::ParseSequence(const std::string& text) {
    std::vector<StoreAnswer> answers;
    std::size_t from = 0;
    while (true) {
        const std::size_t comma = text.find(',', from);
        auto answer = Parse(text.substr(from, comma == std::string::npos ? std::string::npos : comma - from));
        if (!answer) {
            return std::nullopt;
        }
        answers.push_back(*answer);
        if (comma == std::string::npos) {
            return answers;
        }
        // After a trailing comma this is the text's length, so the next round parses an empty
        // entry and the sequence is refused.
        from = comma + 1;
    }
}

DesktopTestStore::DesktopTestStore(std::filesystem::path dataFolder, std::vector<TestStoreItem> catalogue,
                                   std::vector<StoreAnswer> answers)
    : dataFolder_(std::move(dataFolder)), items_(std::move(catalogue)), answers_(std::move(answers)) {}

DesktopTestStore::~DesktopTestStore() {
    // Ended first: what this store started (the dialog's answer, an approval timer) is dropped from
    // here on, while the store is torn down and after.
    EndLife();
    // Set just while a dialog is open, as its answer clears the pointer.
    if (dialog_) {
        gtk_window_destroy(dialog_);
    }
}

// Opens the records on the first call and keeps the outcome, failure included: after a failed
// open, later calls return the same error without trying again. The pointer returned stays owned
// by records_ and must not outlive this store.
Platform::Result<TestStoreRecords*> DesktopTestStore::Records() {
    if (!records_) {
        records_.emplace(TestStoreRecords::OpenIn(dataFolder_));
    }
    if (records_->IsError()) {
        return records_->GetError();
    }
    return records_->Value().get();
}

Engine::Store::StoreProduct DesktopTestStore::EntryFor(
    const Engine::Store::ProductDefinition& definition) const {
    Engine::Store::StoreProduct product;
    product.definition = definition;
    // The first item with the id wins if the catalogue holds duplicates.
    for (const auto& item : items_) {
        if (item.id == definition.id) {
            product.availableToPurchase = item.available;
            product.metadata = {item.title, item.description, item.formattedPrice, item.currency,
                                item.priceAmount};
            return product;
        }
    }
    // Not in the catalogue: listed, as stores list what they do not sell, and refused.
    product.availableToPurchase = false;
    return product;
}

// Reads the records in a fixed order: due deferrals are approved, then open transactions are
// collected, then everything is reported at once. Any error on the way reports a failed
// initialization and stops, so the app never gets a catalogue with part of its transactions
// missing.
void DesktopTestStore::InitializeImpl(const InitializeRequest& request) {
    mode_ = request.mode;
    Later([this, products = request.products] {
        const auto failed = [this](const Platform::Error& error) {
            Engine::Log::Error(error.text);
            ReportInitializeFailed(Engine::Store::InitializationFailureReason::PurchasingUnavailable,
                                   error.text);
        };
        const auto opened = Records();
        if (opened.IsError()) {
            failed(opened.GetError());
            return;
        }
        TestStoreRecords* records = opened.Value();
        std::vector<Engine::Store::StoreProduct> catalogue;
        for (const auto& definition : products) {
            // Refused products stay in the list too, so the app receives one entry for each
            // definition it asked for.
            catalogue.push_back(EntryFor(definition));
            if (!catalogue.back().availableToPurchase) {
                Engine::Log::Info(
                    "test store: " + definition.id +
                    (std::any_of(items_.begin(), items_.end(),
                                 [&](const TestStoreItem& item) { return item.id == definition.id; })
                         ? " is listed as not available; it is refused"
                         : " is not in the catalogue; it is listed as not available and refused"));
            }
        }
        std::vector<Engine::Store::StoreProduct> open;
        std::vector<TestStoreDeferral> waiting;
        // Deferrals whose time came while the shell was not running are approved before the
        // open transactions are read, so they are delivered with them.
        const auto deferred = records->Deferred();
        if (deferred.IsError()) {
            failed(deferred.GetError());
            return;
        }
        for (const auto& deferral : deferred.Value()) {
            // A deferral due at this very millisecond counts as over: with a time of 1000, it is
            // approved at 1000 and still waits at 999.
            if (deferral.approveAtMillis > TestStoreRecords::NowMillis()) {
                waiting.push_back(deferral);
            } else if (const auto approved = records->Approve(deferral.transaction.transactionId);
                       approved.IsError()) {
                failed(approved.GetError());
                return;
            }
        }
        const auto transactions = records->Open();
        if (transactions.IsError()) {
            failed(transactions.GetError());
            return;
        }
        for (const auto& transaction : transactions.Value()) {
            // The transaction may be for a product the app no longer requests, so a delivery is
            // first made from its id alone, with Consumable as the type. If the product was
            // requested, its catalogue entry replaces this one and keeps the app's own definition.
            Engine::Store::StoreProduct delivery = EntryFor(
                {transaction.productId, transaction.productId, Engine::Store::ProductType::Consumable});
            for (const auto& entry : catalogue) {
                if (entry.definition.id == transaction.productId) {
                    delivery = entry;
                }
            }
            delivery.transactionID = transaction.transactionId;
            delivery.receipt = transaction.receipt;
            open.push_back(delivery);
        }
        // The catalogue is moved away here, so the deliveries that copy from it have to be
        // complete by now.
        ReportInitialized(std::move(catalogue), open);
        // Waiting deferrals get their timers after the report, so the app knows its products
        // before an approval arrives.
        for (const auto& deferral : waiting) {
            ScheduleApproval(deferral);
        }
    });
}

// Scripted answers take precedence over the mode, so a run with a script never opens a dialog.
void DesktopTestStore::PurchaseImpl(const Engine::Store::StoreProduct& product) {
    if (!answers_.empty()) {
        // The last answer repeats once the script is used up: with two answers, four purchases
        // take indexes 0, 1, 1 and 1.
        const StoreAnswer answer = answers_[std::min(answered_, answers_.size() - 1)];
        ++answered_;
        Later([this, product, answer] { Answer(product, answer); });
    } else if (mode_ == Engine::Store::TestStoreMode::Default) {
        Later([this, product] { Deliver(product); });
    } else {
        // The user is asked in the other modes, but the list of failures to choose from is offered
        // in DeveloperUser alone.
        AskUser(product, mode_ == Engine::Store::TestStoreMode::DeveloperUser);
    }
}

// Shared by the script and the dialog, so a given answer has the same effect from either.
void DesktopTestStore::Answer(const Engine::Store::StoreProduct& product, const StoreAnswer& answer) {
    switch (answer.kind) {
        case StoreAnswer::Kind::Approve:
            Deliver(product);
            return;
        case StoreAnswer::Kind::Fail:
            // A cancellation also gets its own store-specific code, PaymentCancelled; the other
            // reasons are told apart by the reason alone.
            ReportPurchaseFailed(
                product, answer.reason,
                "The test store answered " + std::string(Engine::Store::ToString(answer.reason)),
                answer.reason == Engine::Store::PurchaseFailureReason::UserCancelled
                    ? Engine::Store::StoreSpecificPurchaseErrorCode::PaymentCancelled
                    : Engine::Store::StoreSpecificPurchaseErrorCode::Unknown);
            return;
        case StoreAnswer::Kind::Defer:
            Defer(product, answer.approveAfterMs);
            return;
    }
}

void DesktopTestStore::Defer(const Engine::Store::StoreProduct& product, std::int64_t approveAfterMs) {
    // As with a purchase waiting for someone's approval: reported deferred now, approved later, also
    // after a restart, as the deferral is kept with its time.
    const auto opened = Records();
    // Folds a failed open and a failed write into one result, so that both end in the same failure
    // report below.
    const auto added = opened.IsError()
                           ? Platform::Result<TestStoreTransaction>(opened.GetError())
                           : opened.Value()->AddDeferred(product.definition.id,
                                                         TestStoreRecords::NowMillis() + approveAfterMs);
    if (added.IsError()) {
        Engine::Log::Error(added.GetError().text);
        ReportPurchaseFailed(product, Engine::Store::PurchaseFailureReason::Unknown, added.GetError().text,
                             Engine::Store::StoreSpecificPurchaseErrorCode::Unknown);
        return;
    }
    const TestStoreDeferral deferral{added.Value(), TestStoreRecords::NowMillis() + approveAfterMs};
    Engine::Store::StoreProduct deferred = product;
    deferred.transactionID = deferral.transaction.transactionId;
    // Reported before the timer is set, and the timer fires from the main loop, so even a wait of
    // zero brings the approval after the deferral.
    ReportDeferred(deferred);
    ScheduleApproval(deferral);
}

// Starts a one-shot timer that approves the deferral when its time comes. The timer is not removed
// when the store goes, which is why it carries a weak reference and its own copy of the id.
void DesktopTestStore::ScheduleApproval(const TestStoreDeferral& deferral) {
    // Each transaction gets at most one timer from this store; a second request for the same id is
    // ignored.
    if (!scheduledApprovals_.insert(deferral.transaction.transactionId).second) {
        return;
    }
    struct Pending {
        Engine::WeakRef<DesktopTestStore> store;
        std::string transactionId;
    };
    // A time already past gives zero: due at 5000 and now 7000 would be -2000, which the cast to
    // an unsigned type would turn into a wait of weeks. A scripted wait, at most 86,400,000 ms,
    // fits the 32-bit timeout.
    const std::int64_t wait =
        std::max<std::int64_t>(0, deferral.approveAtMillis - TestStoreRecords::NowMillis());
    // The destroy notification frees the Pending when the source goes, whether it fired or was
    // removed first.
    g_timeout_add_full(
        G_PRIORITY_DEFAULT, static_cast<guint>(wait),
        [](gpointer data) -> gboolean {
            auto* pending = static_cast<Pending*>(data);
            // With no store or no running engine the deferral is left as it is in the records, and
            // the next initialization approves it.
            if (pending->store && Engine::Runtime::Current()) {
                pending->store->Approve(pending->transactionId);
            }
            return G_SOURCE_REMOVE;
        },
        new Pending{this, deferral.transaction.transactionId},
        [](gpointer data) { delete static_cast<Pending*>(data); });
}

// Turns a deferral into an open transaction and reports it. It reads the records afresh instead of
// relying on what was known when the timer was set, and does nothing if the deferral is no longer
// there.
void DesktopTestStore::Approve(const std::string& transactionId) {
    TestStoreRecords* records = Records().ValueOr(nullptr);
    if (!records) {
        return;
    }
    const auto deferred = records->Deferred();
    if (deferred.IsError()) {
        Engine::Log::Error(deferred.GetError().text);
        return;
    }
    // Copied out before the approval, since the product id and the receipt are needed for the
    // report after it.
    std::optional<TestStoreTransaction> approved;
    for (const auto& deferral : deferred.Value()) {
        if (deferral.transaction.transactionId == transactionId) {
            approved = deferral.transaction;
        }
    }
    if (!approved) {
        return;
    }
    const auto done = records->Approve(transactionId);
    if (done.IsError()) {
        Engine::Log::Error(done.GetError().text);
        return;
    }
    // Nothing is delivered unless the records say that this call approved the transaction.
    if (!done.Value()) {
        return;
    }
    Engine::Log::Info("test store: the deferred purchase " + transactionId + " is approved");
    Engine::Store::StoreProduct delivery =
        EntryFor({approved->productId, approved->productId, Engine::Store::ProductType::Consumable});
    delivery.transactionID = approved->transactionId;
    delivery.receipt = approved->receipt;
    ReportApproved(delivery);
}

// Records the transaction first and reports it second. If the process ends in between, the
// transaction is still open in the records and the next initialization delivers it; the other
// order could leave the app with a purchase that was never recorded.
void DesktopTestStore::Deliver(const Engine::Store::StoreProduct& product) {
    const auto opened = Records();
    const auto added = opened.IsError() ? Platform::Result<TestStoreTransaction>(opened.GetError())
                                        : opened.Value()->Add(product.definition.id);
    // A purchase that could not be recorded is reported as failed, so the app never holds a
    // transaction it could not confirm.
    if (added.IsError()) {
        Engine::Log::Error(added.GetError().text);
        ReportPurchaseFailed(product, Engine::Store::PurchaseFailureReason::Unknown, added.GetError().text,
                             Engine::Store::StoreSpecificPurchaseErrorCode::Unknown);
        return;
    }
    CrashIfAskedAt("delivered");
    Engine::Store::StoreProduct delivery = product;
    delivery.transactionID = added.Value().transactionId;
    delivery.receipt = added.Value().receipt;
    ReportPurchased(delivery);
}

// Closes the transaction in the records. The app gets no report of the outcome: errors and unknown
// transactions go to the log alone.
void DesktopTestStore::ConfirmImpl(const Engine::Store::StoreProduct& delivery) {
    CrashIfAskedAt("confirming");
    TestStoreRecords* records = Records().ValueOr(nullptr);
    // Records that cannot be opened count as "not confirmed" and so end in the warning below, not
    // in the error branch.
    const auto confirmed = records ? records->Confirm(delivery.transactionID) : Platform::Result<bool>(false);
    if (confirmed.IsError()) {
        Engine::Log::Error(confirmed.GetError().text);
    } else if (!confirmed.Value()) {
        Engine::Log::Warning("test store: no open transaction " + delivery.transactionID + " to confirm");
    }
}

void DesktopTestStore::AskUser(const Engine::Store::StoreProduct& product, bool offerFailures) {
    Engine::Log::Info("test store: asking the user about " + product.definition.id);
    const std::string question = "Buy " + product.metadata.localizedTitle + " for " +
                                 product.metadata.localizedPriceString +
                                 "?\n(No payment is made: this is the test store.)";
    // Stays empty unless failures are offered, which leaves the dialog with Cancel and Buy.
    std::vector<TestStoreDialog::Choice> failures;
    if (offerFailures) {
        for (auto reason : ALL_REASONS) {
            failures.push_back(
                {"Fail: " + std::string(Engine::Store::ToString(reason)), {StoreAnswer::Kind::Fail, reason}});
        }
    }
    // One answer serves both the Cancel button and the dialog's separate cancel argument, so both
    // settle the purchase as UserCancelled.
    const StoreAnswer cancel{StoreAnswer::Kind::Fail, Engine::Store::PurchaseFailureReason::UserCancelled};
    // The window is kept so that the destructor can close a dialog still waiting for its answer.
    dialog_ = TestStoreDialog::Open(
        parent_, question, failures,
        {{"Cancel", cancel},
         {"Buy", {StoreAnswer::Kind::Approve, Engine::Store::PurchaseFailureReason::Unknown}}},
        cancel, [self = Engine::WeakRef<DesktopTestStore>(this), product](const StoreAnswer& answer) {
            if (self) {
                // Cleared before the answer is acted on: the report may lead the app to purchase
                // again and open a new dialog, whose pointer a later reset would wipe out.
                self->dialog_ = nullptr;
                self->Answer(product, answer);
            }
        });
}

}  // namespace CoinShell::Backends::Desktop::Gtk
