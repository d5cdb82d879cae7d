#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>

#include "PurchasingScene.h"
#include "engine/StoredSettings.h"

using namespace CoinShell;

namespace PurchasingTest {
namespace {

using Backends::Sim::SimPurchaseOutcome;
using Engine::Store::PurchaseFailureReason;
using Sorvani::MiniGame::Coin::IapHandler;
using Sorvani::MiniGame::Coin::IapManager;

// Runs over a disk and a store that survive restarts; remembers every transaction the store closed.
struct Integrity : ::testing::Test {
    std::shared_ptr<Backends::Sim::SimDisk> disk = std::make_shared<Backends::Sim::SimDisk>();
    std::shared_ptr<Backends::Sim::SimStoreState> store = std::make_shared<Backends::Sim::SimStoreState>();
    std::unique_ptr<PurchasingScene> run;
    std::set<std::string> closed;

    void SetUp() override {
        StockStore(*store);
        Restart();
    }
    void Restart() {
        run.reset();
        run = std::make_unique<PurchasingScene>(disk, store);
    }
    void Ready(const std::vector<std::string>& ids = {GACHA, GACHA_10, CAMPAIGN_GACHA10, PACK, SOLD_OUT}) {
        run->InitializeStore(ids);
        run->TakeCalls();
    }
    // A purchase that the store delivers and the page confirms.
    void BuyAndConfirm(const std::string& id, const std::string& option) {
        run->handler->PurchaseProduct(id, option);
        ASSERT_TRUE(run->sim.store.Answer(SimPurchaseOutcome::Delivered()));
        run->sim.Step();
        ASSERT_EQ(run->TakeCalls(), "deposit(" + id + "," + option + ")");
        run->handler->ConfirmPendingPurchase(id);
        Confirmed();
    }
    void Confirmed() {
        for (const auto& c : store->confirmations) {
            if (c.closed) {
                closed.insert(c.transactionID);
            }
        }
    }
    // Deposits of this run whose transaction the store had closed before.
    std::vector<std::string> DepositsOfClosedTransactions(size_t from) {
        std::vector<std::string> out;
        for (size_t i = from; i < run->deposits.size(); ++i) {
            if (closed.contains(run->deposits[i].transactionID)) {
                out.push_back(run->deposits[i].transactionID);
            }
        }
        return out;
    }
};

// A confirmed transaction never reaches the page again, whatever ends the next purchase of the
// same product.
TEST_F(Integrity, AConfirmedTransactionIsNeverDepositedAgain) {
    struct Case {
        const char* name;
        std::function<void(Integrity&)> next;
    };
    const Case cases[] = {
        {"declined, then bought",
         [](Integrity& t) {
             t.run->handler->PurchaseProduct(GACHA, "2");
             t.run->sim.store.Answer(SimPurchaseOutcome::Failed(PurchaseFailureReason::PaymentDeclined));
             t.run->sim.Step();
             EXPECT_EQ(t.run->TakeCalls(), "purchase failed(" + GACHA + ",305)");
         }},
        {"cancelled and bought again in one task",
         [](Integrity& t) {
             t.run->handler->PurchaseProduct(GACHA, "2");
             t.run->handler->CancelPurchase();
             t.run->handler->PurchaseProduct(GACHA, "3");
             t.run->sim.Step();
             EXPECT_EQ(t.run->TakeCalls(), "start error(201,now purchasing...)");
             t.run->sim.store.Answer(SimPurchaseOutcome::Failed(PurchaseFailureReason::PaymentDeclined));
             t.run->sim.Step();
             EXPECT_EQ(t.run->TakeCalls(), "purchase failed(" + GACHA + ",305)");
         }},
        {"deferred, then declined",
         [](Integrity& t) {
             t.run->handler->PurchaseProduct(GACHA, "2");
             t.run->sim.store.Answer(SimPurchaseOutcome::Deferred());
             t.run->sim.Step();
             t.run->handler->PurchaseProduct(GACHA, "3");
             t.run->sim.store.Answer(SimPurchaseOutcome::Failed(PurchaseFailureReason::DuplicateTransaction,
                                                                "", std::string("receipt")));
             t.run->sim.Step();
             EXPECT_EQ(t.run->TakeCalls(),
                       "start error(201,now purchasing...); purchase failed(" + GACHA + ",306)");
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        store->open.clear();
        Restart();
        Ready();
        BuyAndConfirm(GACHA, "1");
        const size_t before = run->deposits.size();
        c.next(*this);
        // Whatever is held now is offered and forwarded: it must not be the closed transaction.
        run->handler->PurchaseProduct(GACHA, "4");
        run->handler->ForwardRemainPurchase();
        run->sim.store.Answer(SimPurchaseOutcome::Delivered());
        run->sim.Step();
        EXPECT_EQ(DepositsOfClosedTransactions(before), std::vector<std::string>{});
        EXPECT_EQ(run->TakeCalls(), "forward error(401,remainPurchase not found.); deposit(" + GACHA + ",4)");
    }
}

// A cancel while the store has not answered changes nothing: the first purchase's outcome reaches
// the page and a second request meanwhile is refused.
TEST_F(Integrity, ACancelBeforeTheStoreAnswersKeepsThePurchaseInFlight) {
    Ready();
    run->handler->PurchaseProduct(GACHA, "5");
    run->handler->CancelPurchase();
    EXPECT_TRUE(run->sim.log.CountContaining("the store is still answering") > 0);
    run->handler->PurchaseProduct(GACHA_10, "6");
    EXPECT_EQ(run->TakeCalls(), "start error(201,now purchasing...)");
    EXPECT_EQ(run->sim.store.PurchaseRequests(), std::vector<std::string>{GACHA});
    ASSERT_TRUE(run->sim.store.Answer(SimPurchaseOutcome::Delivered()));
    run->sim.Step();
    EXPECT_EQ(run->TakeCalls(), "deposit(" + GACHA + ",5)");
}

// Two transactions left open by earlier runs reach the page one after another, each with the option
// it was bought with.
TEST_F(Integrity, SeveralOpenTransactionsAreOfferedInTurnWithTheirOwnOptions) {
    Ready();
    run->handler->PurchaseProduct(GACHA, "5");
    run->sim.store.Answer(SimPurchaseOutcome::Delivered());
    run->sim.Step();
    // Killed before the confirmation; the next run asks only for the ten-pull product first.
    Restart();
    Ready({GACHA_10});
    run->handler->PurchaseProduct(GACHA_10, "7");
    run->sim.store.Answer(SimPurchaseOutcome::Delivered());
    run->sim.Step();
    ASSERT_EQ(store->open.size(), 2u);
    const std::string first = store->open[0].transactionID;
    const std::string second = store->open[1].transactionID;
    Restart();
    Ready();
    std::vector<std::string> forwarded;
    for (int turn = 0; turn < 3; ++turn) {
        run->handler->PurchaseProduct(PACK, "9");
        run->handler->ForwardRemainPurchase();
        if (!run->deposits.empty()) {
            forwarded.push_back(run->deposits.back().transactionID);
            run->handler->ConfirmPendingPurchase(run->deposits.back().definition.id);
            run->deposits.clear();
        }
    }
    EXPECT_EQ(run->TakeCalls(), "found remain(" + GACHA + "); deposit(" + GACHA + ",5); found remain(" +
                                    GACHA_10 + "); deposit(" + GACHA_10 +
                                    ",7); forward error(401,remainPurchase not found.)");
    EXPECT_EQ(forwarded, (std::vector<std::string>{first, second}));
    EXPECT_TRUE(store->open.empty());
}

// A failed write of the option at purchase start still gives the delivery the page's option.
TEST_F(Integrity, AFailedOptionWriteKeepsThePagesOptionForTheDelivery) {
    Ready();
    BuyAndConfirm(GACHA, "5");
    run->sim.settings.FailNextWrite();
    EXPECT_NO_THROW(run->handler->PurchaseProduct(GACHA, "9"));
    EXPECT_EQ(run->sim.log.CountLevel(Platform::LogLevel::Error), 1u);
    run->sim.store.Answer(SimPurchaseOutcome::Delivered());
    run->sim.Step();
    EXPECT_EQ(run->TakeCalls(), "deposit(" + GACHA + ",9)");
}

// An option that the settings could not take at purchase start or delivery reaches the disk with the
// next write that works, so the next run forwards the transaction with it.
TEST_F(Integrity, AnOptionTheSettingsRefusedReachesTheDiskWithTheNextWrite) {
    Ready();
    run->sim.settings.FailNextWrite();
    run->handler->PurchaseProduct(GACHA, "72");
    run->sim.settings.FailNextFlush();
    run->sim.store.Answer(SimPurchaseOutcome::Delivered());
    run->sim.Step();
    ASSERT_EQ(run->TakeCalls(), "deposit(" + GACHA + ",72)");
    EXPECT_EQ(run->sim.log.CountLevel(Platform::LogLevel::Error), 2u);
    Engine::StoredSettings::Save();
    Restart();
    Ready();
    run->handler->ForwardRemainPurchase();
    EXPECT_EQ(run->TakeCalls(), "deposit(" + GACHA + ",72)");
}

// A confirmation naming another product leaves the open purchase's option alone, also with the one
// option slot of earlier versions' settings.
TEST_F(Integrity, AConfirmOfAnotherProductKeepsTheOpenPurchasesOption) {
    store->open.push_back({GACHA, "old-1", "receipt-1"});
    disk->values["IapGachaOption"] = "5";
    Restart();
    Ready();
    run->handler->ConfirmPendingPurchase(GACHA_10);
    run->handler->ForwardRemainPurchase();
    run->handler->ConfirmPendingPurchase(PACK);
    Engine::StoredSettings::Save();
    Restart();
    Ready();
    run->handler->ForwardRemainPurchase();
    EXPECT_EQ(run->TakeCalls(), "deposit(" + GACHA + ",5)");
    EXPECT_TRUE(store->confirmations.empty());
}

// A handler that wakes before the manager says so and wires itself once the manager wakes; a
// manager without a handler survives a failed initialisation.
TEST(IntegrityWiring, AHandlerWiresItselfToAManagerThatWakesLater) {
    Backends::Sim::SimEngine sim;
    StockStore(sim.store.State());
    Sorvani::MiniGame::Coin::IapConfig::Configure(GACHA, GACHA_10, CAMPAIGN_GACHA10);
    auto& handler = sim.runtime().CreateObject("IapHandler").AddComponent<IapHandler>();
    EXPECT_EQ(sim.log.CountLevel(Platform::LogLevel::Error), 1u);
    std::vector<std::string> calls;
    handler.onFinishInitialize = [&](const std::vector<Engine::Store::StoreProduct>&) {
        calls.emplace_back("finished");
    };
    sim.runtime().CreateObject("IapManager").AddComponent<IapManager>();
    handler.InitializeIap({GACHA});
    sim.Step();
    EXPECT_EQ(calls, std::vector<std::string>{"finished"});
}

TEST(IntegrityWiring, AnInitialisationFailureWithNothingWiredIsALogLine) {
    Backends::Sim::SimEngine sim;
    StockStore(sim.store.State());
    auto& manager = sim.runtime().CreateObject("IapManager").AddComponent<IapManager>();
    sim.store.FailNextInitialize(Engine::Store::InitializationFailureReason::AppNotKnown);
    manager.Initialize({GACHA});
    EXPECT_NO_THROW(sim.Step());
    EXPECT_TRUE(sim.log.Has("[IapManager] Billing failed to initialize. Reason: AppNotKnown."));
    EXPECT_EQ(sim.log.CountLevel(Platform::LogLevel::Exception), 0u);
}

TEST(IntegrityWiring, AManagerDestroyedImmediatelyHearsNothingMore) {
    PurchasingScene scene;
    StockStore(scene.sim.store.State());
    scene.sim.runtime().Post([&] { scene.sim.runtime().DestroyImmediate(scene.manager->GetSceneObject()); });
    scene.handler->InitializeIap({GACHA});
    scene.sim.Step();
    EXPECT_EQ(scene.TakeCalls(), "");
    EXPECT_FALSE(scene.sim.log.Has("Available items:"));
}

}  // namespace
}  // namespace PurchasingTest
