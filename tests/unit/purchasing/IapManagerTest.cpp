/*
 * Tests the purchase manager by itself, with its callbacks recorded as text and no handler in the
 * scene. A request reaches the simulated store at once, but the answer arrives when the engine is
 * stepped, so the tests check the state before and after Step. They follow one purchase from
 * initialization through delivery or failure to confirmation. The in-progress flag ties these
 * stages together: it decides whether a delivery counts as purchased or as a remain product, and
 * it blocks a second purchase until a failure, a cancel or a confirmation clears it.
 */
#include <gtest/gtest.h>

#include "PurchasingScene.h"

using namespace CoinShell;

namespace PurchasingTest {
namespace {

using Backends::Sim::SimPurchaseOutcome;
using Engine::Store::PurchaseFailureReason;
using Sorvani::MiniGame::Coin::IapManager;

// Absent from the stocked catalogue: the store reports it as unavailable instead of leaving it out
// of the answer.
const std::string UNKNOWN = "com.sorvani.coin.unknown";

// The manager alone in its scene, with its five callbacks recorded.
struct ManagerScene {
    explicit ManagerScene(std::shared_ptr<Backends::Sim::SimStoreState> state =
                              std::make_shared<Backends::Sim::SimStoreState>())
        : sim(std::make_shared<Backends::Sim::SimDisk>(), std::move(state)) {
        // A test may pass a state that it has already stocked and given open transactions.
        // Stocking just an empty catalogue leaves such a state as the test prepared it.
        if (sim.store.State().catalogue.empty()) {
            StockStore(sim.store.State());
        }
        manager = &sim.runtime().CreateObject("IapManager").AddComponent<IapManager>();
        // The callbacks capture this, so a ManagerScene has to stay where it was built; a copy or
        // a moved object would still record into the old one.
        manager->onCompleteInitialize = [this](const std::vector<Engine::Store::StoreProduct>& products) {
            std::string ids;
            for (const auto& p : products) {
                ids += (ids.empty() ? "" : ",") + p.definition.id +
                       (p.availableToPurchase ? "" : "(unavailable)");
            }
            calls.push_back("complete(" + ids + ")");
        };
        manager->onInitializeFailed = [this](const std::string& text) {
            calls.push_back("failed(" + text + ")");
        };
        // The flag is sampled inside the callback, which records whether the manager was still in
        // progress at the moment it reported the failure.
        manager->onPurchaseFailed = [this](const Engine::Store::StoreProduct& p,
                                           PurchaseFailureReason reason) {
            calls.push_back("purchase failed(" + p.definition.id + "," +
                            std::string(Engine::Store::ToString(reason)) +
                            (manager->IsPurchaseInProgress() ? ",in progress)" : ")"));
        };
        manager->onRemainProduct = [this](const Engine::Store::StoreProduct& p) {
            calls.push_back("remain(" + p.definition.id + ")");
        };
        manager->onPurchasedProduct = [this](const Engine::Store::StoreProduct& p) {
            calls.push_back("purchased(" + p.definition.id + ")");
        };
    }
    // Brings the manager to the initialized state and then empties both records, so that a test
    // can compare complete logs and call lists without the lines of the initialization.
    void Ready(const std::vector<std::string>& ids = {GACHA, PACK, SOLD_OUT}) {
        manager->Initialize(ids);
        sim.Step();
        calls.clear();
        sim.log.Clear();
    }
    // Empties the record as it reads it, so a second call returns just what happened since the
    // first.
    std::string TakeCalls() { return PurchasingScene::Join(std::exchange(calls, {})); }

    Backends::Sim::SimEngine sim;
    IapManager* manager = nullptr;
    std::vector<std::string> calls;
};

TEST(IapManager, InitializeRegistersConsumablesAndLogsTheCatalogueWhenTheStoreAnswers) {
    ManagerScene scene;
    // The comma must show up in the numeric price, logged as 1,5, while the store's own price text
    // stays $1.50.
    scene.sim.culture.decimalSeparator = ",";
    scene.manager->Initialize({GACHA, SOLD_OUT, UNKNOWN});
    EXPECT_EQ(scene.sim.log.Texts(), (std::vector<std::string>{
                                         "[IAP] productId: " + GACHA + " productType: Consumable",
                                         "[IAP] productId: " + SOLD_OUT + " productType: Consumable",
                                         "[IAP] productId: " + UNKNOWN + " productType: Consumable",
                                     }));
    // The request is already at the store although nothing has been stepped; the empty call list
    // below shows that no callback has run yet.
    const auto& request = scene.sim.store.InitializeRequests().at(0);
    EXPECT_EQ(request.mode, Engine::Store::TestStoreMode::StandardUser);
    ASSERT_EQ(request.products.size(), 3u);
    for (const auto& definition : request.products) {
        EXPECT_EQ(definition.type, Engine::Store::ProductType::Consumable);
        EXPECT_EQ(definition.storeSpecificId, definition.id);
    }
    EXPECT_EQ(scene.TakeCalls(), "");

    scene.sim.log.Clear();
    scene.sim.Step();
    // Products not on sale are listed to the client but not logged.
    EXPECT_EQ(scene.sim.log.Texts(),
              (std::vector<std::string>{
                  "Available items:",
                  GACHA + " - " + GACHA + " - Gacha - One draw - USD - 1,5 - $1.50 -  - ",
                  "the product should have a valid receipt",
              }));
    // One product on sale is enough for a completed initialization: the sold out and the unknown
    // id are passed on, marked unavailable, in the order they were requested.
    EXPECT_EQ(scene.TakeCalls(),
              "complete(" + GACHA + "," + SOLD_OUT + "(unavailable)," + UNKNOWN + "(unavailable))");
}

TEST(IapManager, CatalogueLineShowsTheOpenTransactionOfAnEarlierRun) {
    auto state = std::make_shared<Backends::Sim::SimStoreState>();
    StockStore(*state);
    // The transaction is open before the manager exists, as if an earlier run had ended without
    // confirming it. Its id and receipt fill the last two fields of the catalogue line, which are
    // empty for a product without one.
    state->open.push_back({GACHA_10, "sim-7", "receipt-7"});
    ManagerScene scene(state);
    scene.manager->Initialize({GACHA_10});
    scene.sim.Step();
    EXPECT_TRUE(scene.sim.log.Has(GACHA_10 + " - " + GACHA_10 +
                                  " - Gacha x10 - Ten draws - USD - 12 - $12.00 - sim-7 - receipt-7"));
    EXPECT_TRUE(scene.sim.log.Has("the product is not a subscription product"));
    EXPECT_TRUE(scene.sim.log.Has("Purchase OK: " + GACHA_10));
    EXPECT_TRUE(scene.sim.log.Has("Receipt: receipt-7"));
    // The catalogue is reported before the leftover product, so a client knows the products by the
    // time it hears of the remain.
    EXPECT_EQ(scene.TakeCalls(), "complete(" + GACHA_10 + "); remain(" + GACHA_10 + ")");
    // Answered as pending: the transaction stays open.
    EXPECT_EQ(state->open.size(), 1u);
    EXPECT_TRUE(state->confirmations.empty());
}

TEST(IapManager, RepeatedInitializeAsksAgainUntilAnsweredAndThenReportsTheKeptCatalogue) {
    ManagerScene scene;
    scene.manager->Initialize({GACHA});
    // Sent before the first request is answered, so the manager still counts as uninitialized and
    // asks the store again. Both answers arrive in the one Step below, in request order, and the
    // later catalogue, PACK, is the one kept.
    scene.manager->Initialize({PACK});
    EXPECT_EQ(scene.sim.store.InitializeRequests().size(), 2u);
    scene.sim.Step();
    EXPECT_EQ(scene.TakeCalls(), "complete(" + GACHA + "); complete(" + PACK + ")");

    scene.sim.log.Clear();
    // Once initialized, the manager ignores the new ids: it reports the kept PACK at once, without
    // a Step, a store request or a log line.
    scene.manager->Initialize({GACHA, GACHA_10});
    EXPECT_EQ(scene.sim.store.InitializeRequests().size(), 2u);
    EXPECT_EQ(scene.TakeCalls(), "complete(" + PACK + ")");
    EXPECT_TRUE(scene.sim.log.Texts().empty());
}

TEST(IapManager, InitializationFailureGivesTheReasonAndStaysUninitialised) {
    struct Case {
        Engine::Store::InitializationFailureReason reason;
        std::optional<std::string> message;
        std::string text;
    };
    // The pair covers a failure without and with a store message; the "More details" part is
    // appended in the second case alone.
    const Case cases[] = {
        {Engine::Store::InitializationFailureReason::PurchasingUnavailable, std::nullopt,
         "[IapManager] Billing failed to initialize. Reason: PurchasingUnavailable."},
        {Engine::Store::InitializationFailureReason::AppNotKnown, "unknown bundle",
         "[IapManager] Billing failed to initialize. Reason: AppNotKnown. More details: unknown bundle"},
    };
    for (const auto& c : cases) {
        ManagerScene scene;
        scene.sim.store.FailNextInitialize(c.reason, c.message);
        scene.manager->Initialize({GACHA});
        // Drops the product registration lines that Initialize wrote, leaving the failure lines
        // for an exact comparison.
        scene.sim.log.Clear();
        scene.sim.Step();
        EXPECT_EQ(scene.sim.log.Texts(),
                  (std::vector<std::string>{"[IapManager] Billing failed to initialize!", c.text}));
        EXPECT_EQ(scene.TakeCalls(), "failed(" + c.text + ")");
        // A failed initialization leaves purchases refused, with the same text as if Initialize
        // had not been called.
        EXPECT_EQ(scene.manager->CanExecPurchaseProcess(), "IapManager is not initialized.");
    }
}

TEST(IapManager, PurchaseItemRefusals) {
    struct Case {
        const char* name;
        bool initialized;
        bool inProgress;
        std::string productId;
        std::string refusal;
        size_t logged;
    };
    // The refusals that come from the manager's state are logged twice, those about the product
    // once. A sold out product gets the same refusal as an id that the catalogue does not know.
    const Case cases[] = {
        {"not initialised", false, false, GACHA, "IapManager is not initialized.", 2},
        {"purchasing", true, true, GACHA, "now purchasing...", 2},
        {"unknown product", true, false, UNKNOWN, "productId is invalid ...", 1},
        {"product not on sale", true, false, SOLD_OUT, "productId is invalid ...", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ManagerScene scene;
        if (c.initialized) {
            scene.Ready();
        }
        if (c.inProgress) {
            // Sets the flag without asking the store, so the empty request list below still proves
            // that the refused PurchaseItem sent nothing.
            scene.manager->StartPurchase();
        }
        EXPECT_EQ(scene.manager->PurchaseItem(c.productId, "1"), c.refusal);
        EXPECT_EQ(scene.sim.log.Count(c.refusal), c.logged);
        // A refusal must leave the flag as it was: setting it would block later purchases, and
        // clearing it would turn the running purchase's delivery into a remain product.
        EXPECT_EQ(scene.manager->IsPurchaseInProgress(), c.inProgress);
        EXPECT_TRUE(scene.sim.store.PurchaseRequests().empty());
    }
}

TEST(IapManager, PurchaseItemStartsThePurchaseAndDeliveriesGoByTheInProgressFlag) {
    ManagerScene scene;
    scene.Ready();
    // An empty optional means that a purchase may start; a refusal would be returned as text.
    EXPECT_EQ(scene.manager->CanExecPurchaseProcess(), std::nullopt);
    EXPECT_TRUE(scene.sim.log.Texts().empty());
    EXPECT_EQ(scene.manager->PurchaseItem(GACHA, "ignored"), std::nullopt);
    EXPECT_TRUE(scene.manager->IsPurchaseInProgress());
    EXPECT_EQ(scene.sim.store.PurchaseRequests(), (std::vector<std::string>{GACHA}));

    scene.sim.store.Answer(SimPurchaseOutcome::Delivered());
    scene.sim.Step();
    EXPECT_EQ(scene.TakeCalls(), "purchased(" + GACHA + ")");
    // Delivery does not end the purchase. The flag stays set and the transaction stays open until
    // the client confirms.
    EXPECT_TRUE(scene.manager->IsPurchaseInProgress());
    ASSERT_EQ(scene.sim.store.State().open.size(), 1u);
    EXPECT_TRUE(scene.sim.log.Has("Receipt: " + scene.sim.store.State().open[0].receipt));

    // The same delivery with no purchase in progress is a remain product.
    scene.manager->CancelPurchase();
    auto delivery = scene.sim.store.FindProduct(GACHA);
    // Called directly, as the store would on a delivery. Pending tells the store to keep the
    // transaction open, because the client has not credited it yet.
    EXPECT_EQ(scene.manager->ProcessPurchase({*delivery}), Engine::Store::PurchaseProcessingResult::Pending);
    EXPECT_EQ(scene.TakeCalls(), "remain(" + GACHA + ")");
}

TEST(IapManager, FailureWithADescriptionLogsTwoFailureLinesMessageFirst) {
    ManagerScene scene;
    scene.Ready();
    ASSERT_EQ(scene.manager->PurchaseItem(PACK, "1"), std::nullopt);
    scene.sim.store.Answer(
        SimPurchaseOutcome::Failed(PurchaseFailureReason::PaymentDeclined, "card declined", std::nullopt,
                                   Engine::Store::StoreSpecificPurchaseErrorCode::PaymentInvalid));
    scene.sim.Step();
    // One failure produces both failure lines: the first carries the message, the second comes
    // from the description and is followed by the store specific code and the message on lines of
    // their own.
    EXPECT_EQ(scene.sim.log.Texts(),
              (std::vector<std::string>{
                  "[IapManager] Purchase failed. Product: '" + PACK +
                      "' Reason: PaymentDeclined Message: card declined",
                  "[IapManager] Purchase failed. Product: '" + PACK + "' Reason: PaymentDeclined",
                  "Store specific error code: PaymentInvalid",
                  "Purchase failure description message: card declined",
              }));
    // The flag is cleared after the callback ran.
    EXPECT_EQ(scene.TakeCalls(), "purchase failed(" + PACK + ",PaymentDeclined,in progress)");
    EXPECT_FALSE(scene.manager->IsPurchaseInProgress());
}

TEST(IapManager, ConfirmPendingPurchaseNeedsAProduct) {
    ManagerScene scene;
    scene.Ready();
    ASSERT_EQ(scene.manager->PurchaseItem(GACHA, "1"), std::nullopt);
    // Tried while the purchase is still unanswered: the refusal must not clear the flag, or the
    // delivery that follows would be reported as a remain product.
    EXPECT_TRUE(scene.manager->ConfirmPendingPurchase(std::nullopt).IsRefused());
    EXPECT_TRUE(scene.manager->IsPurchaseInProgress());
    scene.sim.store.Answer(SimPurchaseOutcome::Delivered());
    scene.sim.Step();
    // The catalogue entry does not carry the delivery: the delivery is the store's open transaction.
    auto delivered = scene.sim.store.FindProduct(GACHA);
    ASSERT_TRUE(delivered.has_value());
    EXPECT_TRUE(delivered->transactionID.empty());
    ASSERT_EQ(scene.sim.store.State().open.size(), 1u);
    // Without this id the product would not name the open transaction. With it, the confirmation
    // closes that transaction, empties the open list and ends the purchase.
    delivered->transactionID = scene.sim.store.State().open[0].transactionID;
    EXPECT_FALSE(scene.manager->ConfirmPendingPurchase(delivered).IsRefused());
    EXPECT_FALSE(scene.manager->IsPurchaseInProgress());
    ASSERT_EQ(scene.sim.store.State().confirmations.size(), 1u);
    EXPECT_TRUE(scene.sim.store.State().confirmations[0].closed);
    EXPECT_TRUE(scene.sim.store.State().open.empty());
}

}  // namespace
}  // namespace PurchasingTest
