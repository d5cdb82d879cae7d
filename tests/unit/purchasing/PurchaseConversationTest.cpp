/*
 * Plays whole conversations between the page and the purchasing code, including restarts of the
 * app. The page's side is the handler's methods and the recorded callbacks; the other side is a
 * simulated store that is given an outcome and delivers it on the next Step. A purchase runs from
 * request through deposit to confirmation, and its option is stored on the way. Disk and store
 * state outlive a run, so a transaction that was not confirmed comes back in the next one and must
 * be forwarded before a new purchase can start.
 */
#include <gtest/gtest.h>

#include "PurchasingScene.h"

using namespace CoinShell;

namespace PurchasingTest {
namespace {

using Backends::Sim::SimPurchaseOutcome;
using Engine::Store::PurchaseFailureReason;
using Peer = Sorvani::MiniGame::Coin::IapHandlerTestPeer;

// One PurchasingScene stands for one run of the app. The disk and the store state are held here
// and shared with it, so they survive when the scene is replaced.
struct Conversation : ::testing::Test {
    std::shared_ptr<Backends::Sim::SimDisk> disk = std::make_shared<Backends::Sim::SimDisk>();
    std::shared_ptr<Backends::Sim::SimStoreState> store = std::make_shared<Backends::Sim::SimStoreState>();
    std::unique_ptr<PurchasingScene> run;

    void SetUp() override {
        StockStore(*store);
        Restart();
    }
    // The old scene is destroyed before the new one is built. Assigning directly would construct
    // the new scene while the old one still existed, and two runs would overlap on the same disk
    // and store.
    void Restart() {
        run.reset();
        run = std::make_unique<PurchasingScene>(disk, store);
    }
    // The catalogue is ready; its report is not what the test is about.
    void Ready() {
        run->InitializeStore();
        run->TakeCalls();
    }
    // The codes belong to the scene, so after a Restart this looks at those of the last run alone.
    void TearDown() override {
        // The page is never told 0, -1 or 304.
        for (auto code : run->codes) {
            EXPECT_NE(code, 0);
            EXPECT_NE(code, -1);
            EXPECT_NE(code, 304);
        }
    }
};

TEST_F(Conversation, PurchaseIsDepositedWithItsOptionAndClosedByTheConfirmation) {
    run->InitializeStore();
    EXPECT_EQ(run->TakeCalls(), "finish initialize(" + GACHA + "," + GACHA_10 + "," + CAMPAIGN_GACHA10 + "," +
                                    PACK + "," + SOLD_OUT + ")");
    EXPECT_EQ(run->sim.store.InitializeRequests().at(0).mode, Engine::Store::TestStoreMode::StandardUser);

    run->handler->PurchaseProduct(GACHA_10, "42");
    // The option has to be stored before the store answers: the store's open transaction holds no
    // option, so a later run can take it from the disk alone.
    EXPECT_EQ(run->FlushedOption(), "42");
    EXPECT_EQ(run->TakeCalls(), "");
    ASSERT_TRUE(run->sim.store.Answer(SimPurchaseOutcome::Delivered()));
    run->sim.Step();
    EXPECT_EQ(run->TakeCalls(), "deposit(" + GACHA_10 + ",42)");
    // Copied because the second purchase below appends to deposits, which could invalidate a
    // reference, and the old transaction id is compared after that.
    const Engine::Store::StoreProduct delivery = run->deposits.at(0);
    ASSERT_EQ(store->open.size(), 1u);
    EXPECT_EQ(delivery.transactionID, store->open[0].transactionID);
    EXPECT_EQ(delivery.receipt, store->open[0].receipt);
    EXPECT_TRUE(run->manager->IsPurchaseInProgress());

    run->handler->ConfirmPendingPurchase(GACHA_10);
    ASSERT_EQ(store->confirmations.size(), 1u);
    EXPECT_EQ(store->confirmations[0].transactionID, delivery.transactionID);
    EXPECT_TRUE(store->confirmations[0].closed);
    EXPECT_TRUE(store->open.empty());
    // Confirmation resets the stored option to "0", so the option 42 cannot carry over to a later
    // purchase.
    EXPECT_EQ(run->StoredOption(), "0");
    EXPECT_FALSE(run->manager->IsPurchaseInProgress());

    // The next purchase starts afresh with a new transaction.
    run->handler->PurchaseProduct(GACHA, "7");
    run->sim.store.Answer(SimPurchaseOutcome::Delivered());
    run->sim.Step();
    EXPECT_EQ(run->TakeCalls(), "deposit(" + GACHA + ",7)");
    EXPECT_NE(run->deposits.at(1).transactionID, delivery.transactionID);
}

TEST_F(Conversation, OpenTransactionOfAnEarlierRunIsForwardedWithTheStoredOption) {
    Ready();
    run->handler->PurchaseProduct(CAMPAIGN_GACHA10, "13");
    run->sim.store.Answer(SimPurchaseOutcome::Delivered());
    run->sim.Step();
    ASSERT_EQ(run->TakeCalls(), "deposit(" + CAMPAIGN_GACHA10 + ",13)");
    // Taken as a copy, since Restart destroys the scene that owns the deposits.
    std::string transaction = run->deposits.at(0).transactionID;

    // The app is closed before the page credited the purchase.
    Restart();
    run->InitializeStore();
    EXPECT_TRUE(run->sim.log.Has("remain!"));
    EXPECT_TRUE(run->sim.log.Has("ProductDefinition(id: " + CAMPAIGN_GACHA10 +
                                 ", storeSpecificId: " + CAMPAIGN_GACHA10 + ", type: Consumable)"));
    // The leftover is noticed and logged during initialization, but the page hears nothing of it
    // yet; it is announced when the page next asks for a purchase.
    EXPECT_EQ(run->TakeCalls(), "finish initialize(" + GACHA + "," + GACHA_10 + "," + CAMPAIGN_GACHA10 + "," +
                                    PACK + "," + SOLD_OUT + ")");

    // The held transaction takes precedence: no purchase of GACHA starts, and its option 99 must
    // not overwrite the stored 13, with which the leftover is deposited below.
    run->handler->PurchaseProduct(GACHA, "99");
    EXPECT_EQ(run->TakeCalls(), "found remain(" + CAMPAIGN_GACHA10 + ")");
    EXPECT_TRUE(run->sim.store.PurchaseRequests().empty());

    run->handler->ForwardRemainPurchase();
    EXPECT_EQ(run->TakeCalls(), "deposit(" + CAMPAIGN_GACHA10 + ",13)");
    EXPECT_EQ(run->deposits.at(0).transactionID, transaction);

    run->handler->ConfirmPendingPurchase(CAMPAIGN_GACHA10);
    ASSERT_EQ(store->confirmations.size(), 1u);
    EXPECT_EQ(store->confirmations[0].transactionID, transaction);
    EXPECT_TRUE(store->confirmations[0].closed);
    EXPECT_TRUE(store->open.empty());
    EXPECT_EQ(run->StoredOption(), "0");

    // Confirmed: the next run finds nothing left over.
    Restart();
    run->InitializeStore();
    EXPECT_FALSE(run->sim.log.Has("remain!"));
}

TEST_F(Conversation, UserCancelIsReportedAs391AndNeverHeldEvenWithAReceipt) {
    Ready();
    run->handler->PurchaseProduct(GACHA, "5");
    // The failure comes with a receipt on purpose: even so, a cancelled purchase must leave no
    // product to forward.
    run->sim.store.Answer(SimPurchaseOutcome::Failed(PurchaseFailureReason::UserCancelled,
                                                     "cancelled in the dialog",
                                                     std::string(R"({"Store":"SimStore"})")));
    run->sim.Step();
    EXPECT_EQ(run->TakeCalls(), "purchase failed(" + GACHA + ",391)");
    EXPECT_FALSE(Peer::Remain(*run->handler).has_value());
    EXPECT_FALSE(run->manager->IsPurchaseInProgress());

    // Nothing is held, so the next request starts a purchase.
    run->handler->PurchaseProduct(GACHA, "6");
    EXPECT_EQ(run->TakeCalls(), "");
    EXPECT_EQ(run->sim.store.PurchaseRequests().size(), 2u);
}

TEST_F(Conversation, PaymentFailureCarriesAReceiptOnlyOfAnOpenTransaction) {
    Ready();
    run->handler->PurchaseProduct(GACHA, "5");
    // This receipt comes with a declined payment while the store has no open transaction. Holding
    // the product on the receipt's word would let the page credit something that was not paid for.
    run->sim.store.Answer(
        SimPurchaseOutcome::Failed(PurchaseFailureReason::PaymentDeclined, "card declined",
                                   std::string(R"({"Store":"SimStore","Payload":"x"})"),
                                   Engine::Store::StoreSpecificPurchaseErrorCode::PaymentInvalid));
    run->sim.Step();
    EXPECT_EQ(run->TakeCalls(), "purchase failed(" + GACHA + ",305)");
    EXPECT_TRUE(run->sim.log.Has("Store specific error code: PaymentInvalid"));
    EXPECT_TRUE(run->sim.log.Has("Purchase failure description message: card declined"));

    // The store holds no open transaction of the product, so nothing is left to deposit.
    EXPECT_FALSE(Peer::Remain(*run->handler).has_value());
    // With nothing held, forwarding answers with an error instead of staying silent, so the page
    // gets a reply.
    run->handler->ForwardRemainPurchase();
    EXPECT_EQ(run->TakeCalls(), "forward error(401,remainPurchase not found.)");
}

TEST_F(Conversation, StoreFailuresOfTheServiceReachThePageAsCodes) {
    // A failure without a receipt is reported and leaves nothing held.
    Ready();
    run->handler->PurchaseProduct(PACK, "1");
    run->sim.store.Answer(SimPurchaseOutcome::Failed(PurchaseFailureReason::DuplicateTransaction));
    run->sim.Step();
    EXPECT_EQ(run->TakeCalls(), "purchase failed(" + PACK + ",306)");
    EXPECT_FALSE(Peer::Remain(*run->handler).has_value());

    // A deferred purchase stays in progress until the store answers it.
    run->handler->PurchaseProduct(PACK, "1");
    run->sim.store.Answer(SimPurchaseOutcome::Deferred());
    run->sim.Step();
    EXPECT_TRUE(run->sim.log.Has("Purchase deferred: " + PACK));
    EXPECT_TRUE(run->manager->IsPurchaseInProgress());
    // The deferred purchase still occupies the manager, so this request is refused. It must leave
    // the option alone too: PACK is deposited below with 1, not 2.
    run->handler->PurchaseProduct(GACHA, "2");
    EXPECT_EQ(run->TakeCalls(), "start error(201,now purchasing...)");
    run->sim.store.Answer(SimPurchaseOutcome::Delivered());
    run->sim.Step();
    EXPECT_EQ(run->TakeCalls(), "deposit(" + PACK + ",1)");
}

TEST_F(Conversation, FailedInitializationIsReportedAndALaterRequestTriesAgain) {
    run->sim.store.FailNextInitialize(Engine::Store::InitializationFailureReason::AppNotKnown, "no such app");
    run->InitializeStore({GACHA});
    EXPECT_EQ(
        run->TakeCalls(),
        "initialize failed([IapManager] Billing failed to initialize. Reason: AppNotKnown. More details: no "
        "such app)");
    // The handler passes on the manager's own refusal text, under the same code 201 as a purchase
    // already in progress.
    run->handler->PurchaseProduct(GACHA, "1");
    EXPECT_EQ(run->TakeCalls(), "start error(201,IapManager is not initialized.)");

    // The failure was set for one request. As the manager stayed uninitialized, this one goes to
    // the store again, which makes two requests, and succeeds.
    run->InitializeStore({GACHA});
    EXPECT_EQ(run->TakeCalls(), "finish initialize(" + GACHA + ")");
    EXPECT_EQ(run->sim.store.InitializeRequests().size(), 2u);
}

TEST_F(Conversation, CatalogueWithoutAnyProductOnSaleFailsAsNoProductsAvailable) {
    // Neither id can be bought, so the request fails as a whole. With one product on sale in the
    // list, it would finish and mark the others unavailable.
    run->InitializeStore({SOLD_OUT, "com.sorvani.coin.unknown"});
    EXPECT_EQ(run->TakeCalls(),
              "initialize failed([IapManager] Billing failed to initialize. Reason: NoProductsAvailable.)");
}

TEST_F(Conversation, EmptyCatalogueRequestAsksTheStoreNothing) {
    // An empty list ends before the store is asked, and the page receives neither a finish nor a
    // failure call, so it must not wait for one.
    run->InitializeStore({});
    EXPECT_TRUE(run->sim.store.InitializeRequests().empty());
    EXPECT_EQ(run->TakeCalls(), "");
}

}  // namespace
}  // namespace PurchasingTest
