/*
 * Drives a simulated client with page messages and checks whether a purchase confirmation reaches
 * the store, depending on how the preceding save or deletion went. The tests share one order:
 * start the client, Initialize, Deposit, arm a storage fault, save, confirm. Outcomes are read
 * from the store state, which outlives a restart of the client.
 */
#include <gtest/gtest.h>

#include <string>

#include "ClientScene.h"

using namespace CoinShell;

namespace {

using Backends::Sim::SimPurchaseOutcome;
using ClientTest::ClientScene;
using ClientTest::GACHA;
using TestSupport::Delivery;

// A deposit credited by a save that did not reach the disk is not confirmed: the transaction stays
// open and comes back once the save works.
struct PurchaseSave : ClientScene {
    void SetUp() override {
        storeState->catalogue.push_back({GACHA, "Gacha", "One draw", "$1.50", "USD", 1.5, true});
    }
    void Initialize() {
        Page("IapInitialize", R"({"productIds":["com.sorvani.coin.gacha"]})");
        sim->Step();
    }
    void Deposit() {
        Page("IapPurchaseProduct", R"({"productId":"com.sorvani.coin.gacha","gachaId":3})");
        // A failing ASSERT in this helper returns from Deposit only, so the calling test would
        // still carry on.
        ASSERT_TRUE(sim->store.Answer(SimPurchaseOutcome::Delivered()));
        sim->Step();
        ASSERT_EQ(SentWithKey("IapDepositItem").size(), 1u);
    }
};

TEST_F(PurchaseSave, AConfirmAfterAFailedSaveKeepsTheTransactionOpen) {
    struct Case {
        const char* name;
        std::function<void(PurchaseSave&)> fail;
        const char* key;
    };
    const Case cases[] = {
        {"flush of the save text", [](PurchaseSave& t) { t.sim->settings.FailNextFlush(); }, "SetSaveData"},
        {"write of the save text", [](PurchaseSave& t) { t.sim->settings.FailNextWrite(); }, "SetSaveData"},
        {"flush of the deletion", [](PurchaseSave& t) { t.sim->settings.FailNextFlush(); }, "DeleteSaveData"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each pass ends with one confirmation recorded, so without this reset the next case would
        // fail its check for an empty list.
        storeState->open.clear();
        storeState->confirmations.clear();
        disk->values.clear();
        Restart();
        Initialize();
        Deposit();
        // Armed only after the deposit, so that the fault hits the save or deletion below and not
        // an earlier write.
        c.fail(*this);
        Page(c.key, R"({"coins":10})");
        Page("IapConfirmProduct", GACHA);
        EXPECT_TRUE(storeState->confirmations.empty());
        ASSERT_EQ(storeState->open.size(), 1u);
        EXPECT_EQ(sim->log.CountContaining("IapConfirmProduct " + GACHA + " is not confirmed"), 1u);

        // Once storage works again, the next run offers it as a remain purchase.
        Restart();
        Initialize();
        // No store answer is queued here: the request with gachaId 4 brings back the transaction
        // left open by the one with gachaId 3.
        Page("IapPurchaseProduct", R"({"productId":"com.sorvani.coin.gacha","gachaId":4})");
        EXPECT_EQ(Sent().back(), (Delivery{"IapFoundRemainProduct", GACHA}));
        Page("IapForwardRemainPurchase", "");
        Page("SetSaveData", R"({"coins":10})");
        Page("IapConfirmProduct", GACHA);
        ASSERT_EQ(storeState->confirmations.size(), 1u);
        EXPECT_TRUE(storeState->confirmations[0].closed);
    }
}

TEST_F(PurchaseSave, AConfirmAfterASaveThatWorkedAgainGoesThrough) {
    Start();
    Initialize();
    Deposit();
    sim->settings.FailNextFlush();
    Page("SetSaveData", R"({"coins":10})");
    // The fault is spent on the first save, so this identical one succeeds and the confirm goes
    // through without a restart.
    Page("SetSaveData", R"({"coins":10})");
    Page("IapConfirmProduct", GACHA);
    ASSERT_EQ(storeState->confirmations.size(), 1u);
    EXPECT_TRUE(storeState->confirmations[0].closed);
}

}  // namespace
