/*
 * Checks how the purchase handler looks up catalogue entries, replaces the products it holds,
 * offers a leftover transaction and reacts to a duplicate of itself. Every test builds a fresh
 * PurchasingScene, stocks the simulated store where the catalogue matters, and then drives the
 * handler or the manager directly. Results are read from the joined text of recorded callbacks, or
 * through the test peer, which reaches the catalogue and the two held products.
 */
#include <gtest/gtest.h>

#include "PurchasingScene.h"

using namespace CoinShell;

namespace PurchasingTest {
namespace {

using Backends::Sim::SimPurchaseOutcome;
using Peer = Sorvani::MiniGame::Coin::IapHandlerTestPeer;

TEST(IapHandler, GetProductFromIdFindsTheFirstCatalogueEntry) {
    PurchasingScene scene;
    StockStore(scene.sim.store.State());
    EXPECT_EQ(scene.handler->GetProductFromId(GACHA), std::nullopt);  // no catalogue yet
    // GACHA is requested twice so that two entries share one id, at indexes 0 and 2. Renaming
    // index 2 lets the title tell which of them the lookup returned.
    scene.InitializeStore({GACHA, PACK, GACHA});
    Peer::Products(*scene.handler)[2].metadata.localizedTitle = "second";
    auto found = scene.handler->GetProductFromId(GACHA);
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->metadata.localizedTitle, "Gacha");
    EXPECT_EQ(scene.handler->GetProductFromId(PACK)->definition.id, PACK);
    EXPECT_EQ(scene.handler->GetProductFromId(std::string("")), std::nullopt);
    EXPECT_EQ(scene.handler->GetProductFromId(std::nullopt), std::nullopt);
    EXPECT_EQ(scene.handler->GetProductFromId(SOLD_OUT), std::nullopt);
}

TEST(IapHandler, SettersReplaceTheHeldProducts) {
    PurchasingScene scene;
    Engine::Store::StoreProduct product;
    product.definition.id = PACK;
    scene.handler->SetPurchasedProduct(product);
    scene.handler->SetRemainProduct(product);
    EXPECT_EQ(Peer::Purchased(*scene.handler)->definition.id, PACK);
    EXPECT_EQ(Peer::Remain(*scene.handler)->definition.id, PACK);
    scene.handler->SetRemainProduct(std::nullopt);
    EXPECT_FALSE(Peer::Remain(*scene.handler).has_value());
}

TEST(IapHandler, RemainDeliveredAfterAConfirmedForwardIsOfferedAtTheNextRequest) {
    PurchasingScene scene;
    StockStore(scene.sim.store.State());
    scene.sim.store.State().open.push_back({GACHA, "old-1", "receipt-1"});
    scene.InitializeStore();
    scene.handler->ForwardRemainPurchase();
    scene.handler->ConfirmPendingPurchase(GACHA);
    // Discards the calls recorded during the setup, so the last comparison covers just the late
    // transaction.
    scene.TakeCalls();

    // Another transaction of an earlier run arrives after the confirmation.
    Engine::Store::StoreProduct late = *scene.sim.store.FindProduct(PACK);
    late.transactionID = "old-2";
    late.receipt = "receipt-2";
    scene.manager->ProcessPurchase({late});
    scene.handler->PurchaseProduct(GACHA, "3");
    scene.handler->ForwardRemainPurchase();
    EXPECT_EQ(scene.TakeCalls(), "found remain(" + PACK + "); deposit(" + PACK + ",<none>)");
    EXPECT_TRUE(scene.sim.store.PurchaseRequests().empty());
}

TEST(IapHandler, SecondHandlerInTheSceneLeavesTheManagerWiredToTheFirst) {
    PurchasingScene scene;
    StockStore(scene.sim.store.State());
    scene.sim.runtime().CreateObject("IapHandler (2)").AddComponent<Sorvani::MiniGame::Coin::IapHandler>();
    scene.sim.Step();
    EXPECT_TRUE(scene.sim.log.Has("Sorvani.MiniGame.Coin.IapHandler is already exist."));
    EXPECT_EQ(Sorvani::MiniGame::Coin::IapHandler::I(), scene.handler);
    scene.InitializeStore({GACHA});
    EXPECT_EQ(scene.TakeCalls(), "finish initialize(" + GACHA + ")");
}

}  // namespace
}  // namespace PurchasingTest
