/*
 * Checks the purchase handler as a state table, where a row gives a starting state, one event, and
 * the state, store requests and callbacks that must follow. A single test walks the rows. For a
 * row it builds a fresh scene, forces the starting state in through the test peers, fires the
 * event and compares the outcome. Initialisation has to come before the forced state, and the
 * calls recorded so far are dropped just before the event.
 */
#include <gtest/gtest.h>

#include "PurchasingScene.h"

using namespace CoinShell;

namespace PurchasingTest {
namespace {

using Engine::Store::PurchaseFailureReason;
using Peer = Sorvani::MiniGame::Coin::IapHandlerTestPeer;

const std::string UNKNOWN = "com.sorvani.coin.unknown";

// Purchase, Forward, Confirm and Cancel are calls on the handler. Delivery and Failure come from
// the store's side and enter through the manager.
enum class Event { Purchase, Delivery, Failure, Forward, Confirm, Cancel };

// The purchase state before the event: P and R name the held products (P's transaction is "t-P",
// R's is "t-R"), F is the restore flag, M the manager's in-progress flag and W the product whose
// purchase the store is still answering.
struct State {
    // Rows start online and initialised unless they say otherwise.
    bool network = true;
    bool initialized = true;
    std::optional<std::string> p = std::nullopt;
    std::optional<std::string> r = std::nullopt;
    bool f = false;
    bool m = false;
    std::optional<std::string> w = std::nullopt;
    // The option the handler holds in memory, as opposed to stored, which is the value in the
    // shared settings slot.
    std::optional<std::string> payment = std::nullopt;
    std::optional<std::string> stored = std::nullopt;
};

struct Expected {
    // A field a row leaves out is still compared: it must be empty or false after the event. W has
    // no counterpart here, so its final value goes unchecked.
    std::optional<std::string> p = std::nullopt;
    std::optional<std::string> r = std::nullopt;
    bool f = false;
    bool m = false;
    std::optional<std::string> payment = std::nullopt;
    std::optional<std::string> stored = std::nullopt;
    std::string store = {};   // what the store was asked: "purchase <id>" or "confirm <transaction>"
    std::string report = {};  // the handler's callbacks
};

struct Row {
    // Attached to the failure messages of the row, which is how a failing row is found.
    const char* name;
    State start;
    Event event;
    std::string productId;  // requested, delivered, failed or confirmed
    std::string option;     // of a purchase request
    // Read for failures only; the other rows pass an empty initialiser to reach the fields behind
    // it.
    PurchaseFailureReason reason = PurchaseFailureReason::Unknown;
    bool receipt = false;  // the failed product has a receipt; a delivery is of R's transaction
    Expected expected;
};

// Without a receipt the field stays absent rather than empty. With one it is a small JSON text
// that repeats the transaction, so "t-P" appears both there and in transactionID.
Engine::Store::StoreProduct Product(const std::string& id, const std::string& transaction,
                                    bool receipt = true) {
    Engine::Store::StoreProduct product;
    product.definition = {id, id, Engine::Store::ProductType::Consumable};
    product.availableToPurchase = true;
    product.transactionID = transaction;
    if (receipt) {
        product.receipt = R"({"Store":"SimStore","TransactionID":")" + transaction + R"("})";
    }
    return product;
}

// Compares held products by identifier alone. When P and R are the same product, only the
// transaction in the store column tells which of them was used.
std::optional<std::string> HeldId(const std::optional<Engine::Store::StoreProduct>& product) {
    return product ? std::optional(product->definition.id) : std::nullopt;
}

const std::string CONNECTION = "start error(101,connection not found.)";
const std::string NOT_INITIALIZED = "IapManager is not initialized.";
const std::string NOW_PURCHASING = "now purchasing...";

// clang-format off
const Row ROWS[] = {
    // Purchase request.
    {"no network beats a held remain", {.network = false, .r = GACHA}, Event::Purchase, GACHA_10, "1", {}, false,
     {.r = GACHA, .report = CONNECTION}},
    {"manager not initialised", {.initialized = false}, Event::Purchase, GACHA, "1", {}, false,
     {.report = "start error(201," + NOT_INITIALIZED + ")"}},
    {"manager purchasing", {.m = true}, Event::Purchase, GACHA, "1", {}, false,
     {.m = true, .report = "start error(201," + NOW_PURCHASING + ")"}},
    {"remain held and being credited", {.r = GACHA, .f = true}, Event::Purchase, PACK, "1", {}, false,
     {.r = GACHA, .f = true, .report = ""}},
    {"remain held", {.r = CAMPAIGN_GACHA10}, Event::Purchase, GACHA, "1", {}, false,
     {.r = CAMPAIGN_GACHA10, .report = "found remain(" + CAMPAIGN_GACHA10 + ")"}},
    {"unknown product", {}, Event::Purchase, UNKNOWN, "1", {}, false,
     {.report = "start error(202,productId is invalid ...)"}},
    {"product not on sale", {}, Event::Purchase, SOLD_OUT, "1", {}, false,
     {.report = "start error(202,productId is invalid ...)"}},
    {"gacha purchase started", {.f = true, .payment = "3", .stored = "3"}, Event::Purchase, GACHA, "8", {}, false,
     {.m = true, .payment = "8", .stored = "8", .store = "purchase " + GACHA}},
    {"plain purchase started", {.stored = "3"}, Event::Purchase, PACK, "8", {}, false,
     {.m = true, .payment = "8", .stored = "3", .store = "purchase " + PACK}},
    // Delivery.
    {"delivery during a purchase", {.m = true, .w = GACHA, .payment = "8"}, Event::Delivery, GACHA, "", {}, false,
     {.p = GACHA, .m = true, .payment = "8", .report = "deposit(" + GACHA + ",8)"}},
    {"delivery of a held transaction during a purchase", {.r = GACHA, .m = true, .w = GACHA, .payment = "8"},
     Event::Delivery, GACHA, "", {}, true, {.r = GACHA, .payment = "8"}},
    {"delivery with none in progress", {.r = PACK}, Event::Delivery, GACHA, "", {}, false,
     {.r = PACK}},
    {"delivery of another product during a purchase", {.m = true, .w = PACK, .payment = "8"}, Event::Delivery,
     GACHA, "", {}, false, {.r = GACHA, .m = true, .payment = "8"}},
    // Store failure.
    {"user cancel with a receipt", {.m = true, .w = GACHA}, Event::Failure, GACHA, "", PurchaseFailureReason::UserCancelled, true,
     {.report = "purchase failed(" + GACHA + ",391)"}},
    {"other failure with a receipt", {.r = PACK, .m = true, .w = GACHA}, Event::Failure, GACHA, "",
     PurchaseFailureReason::PaymentDeclined, true, {.r = PACK, .report = "purchase failed(" + GACHA + ",305)"}},
    {"failure of no purchase under way", {.r = PACK, .m = true}, Event::Failure, GACHA, "",
     PurchaseFailureReason::PaymentDeclined, true, {.r = PACK, .m = true}},
    {"other failure without a receipt", {.m = true, .w = GACHA}, Event::Failure, GACHA, "",
     PurchaseFailureReason::SignatureInvalid, false, {.report = "purchase failed(" + GACHA + ",303)"}},
    // Forward request.
    {"forward with no remain", {}, Event::Forward, "", "", {}, false,
     {.report = "forward error(401,remainPurchase not found.)"}},
    {"forward while being credited", {.r = GACHA, .f = true, .m = true}, Event::Forward, "", "", {}, false,
     {.r = GACHA, .f = true, .m = true, .report = "forward error(402,remainPurchase is processing...)"}},
    {"forward while purchasing", {.r = GACHA, .m = true}, Event::Forward, "", "", {}, false,
     {.r = GACHA, .m = true, .report = "forward error(201," + NOW_PURCHASING + ")"}},
    {"forward before initialisation", {.initialized = false, .r = GACHA}, Event::Forward, "", "", {}, false,
     {.r = GACHA, .report = "forward error(201," + NOT_INITIALIZED + ")"}},
    {"forward a gacha remain", {.r = GACHA_10, .stored = "21"}, Event::Forward, "", "", {}, false,
     {.r = GACHA_10, .f = true, .m = true, .payment = "21", .stored = "21",
      .report = "deposit(" + GACHA_10 + ",21)"}},
    {"forward a gacha remain with no stored option", {.r = GACHA_10}, Event::Forward, "", "", {}, false,
     {.r = GACHA_10, .f = true, .m = true, .payment = "0", .report = "deposit(" + GACHA_10 + ",0)"}},
    {"forward a plain remain", {.r = PACK, .payment = "4", .stored = "21"}, Event::Forward, "", "", {}, false,
     {.r = PACK, .f = true, .m = true, .stored = "21", .report = "deposit(" + PACK + ",<none>)"}},
    // Confirm.
    {"confirm the purchased product", {.p = GACHA, .m = true, .payment = "8", .stored = "8"}, Event::Confirm, GACHA,
     "", {}, false, {.payment = "8", .stored = "0", .store = "confirm t-P"}},
    {"confirm an identifier held twice", {.p = GACHA, .r = GACHA, .m = true}, Event::Confirm, GACHA, "", {}, false,
     {.r = GACHA, .stored = "0", .store = "confirm t-P"}},
    {"confirm the remain product", {.r = GACHA_10, .f = true, .m = true, .stored = "21"}, Event::Confirm, GACHA_10,
     "", {}, false, {.stored = "0", .store = "confirm t-R"}},
    {"confirm a remain product not forwarded", {.r = GACHA_10, .stored = "21"}, Event::Confirm, GACHA_10, "", {},
     false, {.r = GACHA_10, .stored = "21"}},
    {"confirm another gacha product", {.p = PACK, .m = true, .stored = "8"}, Event::Confirm, GACHA, "", {}, false,
     {.p = PACK, .m = true, .stored = "8"}},
    {"confirm another plain product", {.r = GACHA, .stored = "8"}, Event::Confirm, PACK, "", {}, false,
     {.r = GACHA, .stored = "8"}},
    // Cancel.
    {"cancel with no remain", {.p = GACHA, .f = true, .m = true, .stored = "8"}, Event::Cancel, "", "", {}, false,
     {.r = GACHA, .stored = "8"}},
    {"cancel while the store answers", {.m = true, .w = GACHA, .payment = "8"}, Event::Cancel, "", "", {}, false,
     {.m = true, .payment = "8"}},
    {"cancel while a remain is credited", {.r = PACK, .f = true, .m = true}, Event::Cancel, "", "", {}, false,
     {.r = PACK}},
    {"cancel with a remain held", {.p = GACHA, .r = PACK, .m = true}, Event::Cancel, "", "", {}, false,
     {.r = PACK}},
};
// clang-format on

TEST(IapHandlerState, EveryRowOfThePurchaseStateTable) {
    // The checks in the loop are EXPECT, not ASSERT, so a failing row does not keep the later ones
    // from running.
    for (const Row& row : ROWS) {
        SCOPED_TRACE(row.name);
        // Made anew for each row so that nothing carries over. The test keeps its own hold on the
        // state because the confirmations are read from it at the end.
        auto storeState = std::make_shared<Backends::Sim::SimStoreState>();
        StockStore(*storeState);
        PurchasingScene scene(std::make_shared<Backends::Sim::SimDisk>(), storeState);
        auto& handler = *scene.handler;

        // Arrange the starting state.
        if (row.start.initialized) {
            // Runs while the device is still online. The network is taken away afterwards, so a
            // row can be initialised and offline at once.
            scene.InitializeStore();
        }
        if (!row.start.network) {
            scene.sim.device.SetReachability(Platform::NetworkReachability::NotReachable);
        }
        if (row.start.p) {
            // The peers give direct access to the handler's fields, so the state is set without
            // the callbacks and store requests that real events would cause on the way.
            Peer::Purchased(handler) = Product(*row.start.p, "t-P");
        }
        if (row.start.r) {
            // The remains are a list, while the table compares only the one product that Remain
            // returns. A second entry behind it would not show in a row.
            Peer::Remains(handler).push_back(Product(*row.start.r, "t-R"));
        }
        Peer::RestoreProcessing(handler) = row.start.f;
        if (row.start.m) {
            // This call names no product. W is written right after it, so the awaited product is
            // the row's own value in any case.
            scene.manager->StartPurchase();
        }
        Sorvani::MiniGame::Coin::IapManagerTestPeer::AwaitedProduct(*scene.manager) = row.start.w;
        Peer::PaymentOption(handler) = row.start.payment;
        // Left unwritten when the row has no value, because an absent entry and a stored "0" are
        // different outcomes in the table.
        if (row.start.stored) {
            scene.sim.settings.SetString("IapGachaOption", *row.start.stored);
        }
        // Drops what initialisation reported, so the report column holds the event's callbacks
        // only.
        scene.calls.clear();

        switch (row.event) {
            case Event::Purchase:
                // Lack of network is reported ahead of a held remain. A held remain blocks a new
                // purchase, with a report when it is idle and silently while it is being credited.
                // A purchase that starts clears a leftover restore flag and takes the new option
                // as payment, but only a gacha product also overwrites the stored one: with option
                // 8 the stored 3 becomes 8 for GACHA and stays 3 for PACK.
                handler.PurchaseProduct(row.productId, row.option);
                break;
            case Event::Delivery:
                // The answer is Pending in every row, as confirming is left to the handler. W
                // decides where the delivery goes: the awaited product becomes P and is deposited,
                // with option 8 in the first row, while a different product joins the remains
                // without a report and leaves the purchase running. If the transaction is t-R,
                // already held, the purchase ends but there is no second copy in P and no deposit.
                EXPECT_EQ(
                    scene.manager->ProcessPurchase({Product(row.productId, row.receipt ? "t-R" : "t-new")}),
                    Engine::Store::PurchaseProcessingResult::Pending);
                break;
            case Event::Failure:
                // A failure counts only for the awaited product; with W unset the in-progress flag
                // stays and nothing is reported. Otherwise the flag is cleared and the reason
                // picks the code: 391 for a cancel, 305 for a declined payment, 303 for an invalid
                // signature. A receipt on the failed product does not turn it into a held one, and
                // a remain held before stays.
                scene.manager->OnPurchaseFailed(Product(row.productId, "", row.receipt), row.reason);
                break;
            case Event::Forward:
                // A remain already being credited gives 402 even if the manager is purchasing too,
                // so that check comes first. A successful forward keeps R and sets both F and M.
                // The option of a gacha product is read from settings, 21 in one row and 0 where
                // nothing is stored. A plain product gets none, and the payment 4 left from before
                // is cleared.
                handler.ForwardRemainPurchase();
                break;
            case Event::Confirm:
                // If P and R are the same product, P goes first: t-P is confirmed and R stays. A
                // remain can be confirmed only after it was forwarded, that is with F set;
                // otherwise the store is not asked and the stored 21 remains. Confirming a gacha
                // product resets the stored option to 0 but leaves the payment option as it was.
                handler.ConfirmPendingPurchase(row.productId);
                break;
            case Event::Cancel:
                // Cancelling confirms nothing. P moves to the remains, where it can be forwarded
                // later, both flags are cleared and the stored option is kept. While the store is
                // still answering, with W set, the call changes nothing: M stays set and the
                // payment stays 8.
                handler.CancelPurchase();
                break;
        }

        const Expected& want = row.expected;
        EXPECT_EQ(HeldId(Peer::Purchased(handler)), want.p);
        EXPECT_EQ(HeldId(Peer::Remain(handler)), want.r);
        EXPECT_EQ(Peer::RestoreProcessing(handler), want.f);
        EXPECT_EQ(scene.manager->IsPurchaseInProgress(), want.m);
        EXPECT_EQ(Peer::PaymentOption(handler), want.payment);
        EXPECT_EQ(scene.StoredOption(), want.stored);
        std::string store;
        // Requests and confirmations are joined without a separator, purchases first. A row
        // expects at most one of them, so an extra request to the store also fails the comparison.
        for (const auto& id : scene.sim.store.PurchaseRequests()) {
            store += "purchase " + id;
        }
        for (const auto& confirmation : storeState->confirmations) {
            store += "confirm " + confirmation.transactionID;
        }
        EXPECT_EQ(store, want.store);
        EXPECT_EQ(scene.TakeCalls(), want.report);
    }
}

}  // namespace
}  // namespace PurchasingTest
