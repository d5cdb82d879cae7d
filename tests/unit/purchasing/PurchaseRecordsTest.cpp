/*
 * Checks the plain records that pass between the store and the page: JSON requests coming in,
 * catalogue and delivery records going out, and store failure reasons turned into integer codes.
 * Several tests pass one hand-made store product to a record's constructor and compare the
 * serialized text exactly, so key order, escaping and null handling are pinned too. The last test
 * instead takes its products from the simulated store, through the handler's finish callback.
 */
#include <gtest/gtest.h>

#include "PurchasingScene.h"
#include "engine/Json.h"
#include "purchasing/GachaPurchaseProductInfo.h"
#include "purchasing/IapErrorCode.h"
#include "purchasing/ProductIdList.h"
#include "purchasing/ProductInfo.h"
#include "purchasing/ProductInfoList.h"
#include "purchasing/PurchasedProduct.h"

using namespace CoinShell;

namespace PurchasingTest {
namespace {

namespace Coin = Sorvani::MiniGame::Coin;
using Engine::Store::PurchaseFailureReason;

// Gives the text fields different values, so a record that copies from the wrong one shows up in
// the JSON. The quotes in the title and the receipt make the serializer escape them.
Engine::Store::StoreProduct StoreProduct(double price) {
    Engine::Store::StoreProduct p;
    p.definition = {"coin.gacha", "store.gacha", Engine::Store::ProductType::Consumable};
    p.availableToPurchase = true;
    p.metadata = {"Gacha \"x1\"", "One draw", "¥150", "JPY", price};
    p.transactionID = "GPA.1234";
    p.receipt = R"({"Store":"GooglePlay"})";
    return p;
}

TEST(PurchaseRecords, PageRequestsAreReadFromTheirJson) {
    // The unknown key "extra" has to be ignored, not refused.
    auto ids = Engine::Json::Deserialize<Coin::ProductIdList>(R"({"productIds":["a","b"],"extra":1})");
    EXPECT_EQ(ids.productIds, (std::vector<std::string>{"a", "b"}));
    auto request =
        Engine::Json::Deserialize<Coin::GachaPurchaseProductInfo>(R"({"productId":"a","gachaId":-12})");
    EXPECT_EQ(request.productId, "a");
    EXPECT_EQ(request.gachaId, -12);
    // A number sent as a JSON string is an error; "12" is not converted to 12.
    EXPECT_THROW(Engine::Json::Deserialize<Coin::GachaPurchaseProductInfo>(R"({"gachaId":"12"})"),
                 Engine::Json::JsonError);
    EXPECT_EQ(Engine::Json::Serialize(Coin::GachaPurchaseProductInfo("a", 3)),
              R"({"productId":"a","gachaId":3})");
}

TEST(PurchaseRecords, CatalogueEntryCarriesThePriceInTheCultureAndTheStoreTextsUnchanged) {
    // ProductInfo takes no culture argument, so the separator reaches it through this engine,
    // which must be alive while the records are built.
    Backends::Sim::SimEngine sim;
    struct Case {
        std::string separator;
        double price;
        std::string text;
    };
    // Only the separator follows the culture: 1234.25 becomes "1234,25" without digit grouping,
    // and 150 gets no fractional part.
    const Case cases[] = {{".", 1.5, "1.5"}, {",", 1.5, "1,5"}, {",", 150, "150"}, {",", 1234.25, "1234,25"}};
    for (const auto& c : cases) {
        sim.culture.decimalSeparator = c.separator;
        Coin::ProductInfo info(StoreProduct(c.price));
        EXPECT_EQ(info.localizedPrice, c.text);
    }
    sim.culture.decimalSeparator = ",";
    // The store's own price text stays "¥150" while localizedPrice is formatted from the number
    // 1.5, so the two may differ.
    Coin::ProductInfoList list({Coin::ProductInfo(StoreProduct(1.5))});
    EXPECT_EQ(
        Engine::Json::Serialize(list),
        R"({"productInfos":[{"productId":"coin.gacha","localizedTitle":"Gacha \"x1\"","localizedDescription":)"
        R"("One draw","localizedPriceString":"¥150","isoCurrencyCode":"JPY","localizedPrice":"1,5"}]})");
}

TEST(PurchaseRecords, DeliveryCarriesTransactionReceiptAndOption) {
    Coin::PurchasedProduct withOption(StoreProduct(1), std::string("7"));
    EXPECT_EQ(
        Engine::Json::Serialize(withOption),
        R"({"productId":"coin.gacha","transactionID":"GPA.1234","receipt":"{\"Store\":\"GooglePlay\"}",)"
        R"("option":"7"})");
    Engine::Store::StoreProduct bare = StoreProduct(1);
    // Without a receipt or an option the keys stay in the JSON with the value null.
    bare.receipt.reset();
    EXPECT_EQ(Engine::Json::Serialize(Coin::PurchasedProduct(bare, std::nullopt)),
              R"({"productId":"coin.gacha","transactionID":"GPA.1234","receipt":null,"option":null})");
}

TEST(PurchaseRecords, StoreReasonsMapToCodesAndNeverTo0Minus1Or304) {
    // The codes run from 300 to 307 with 304 left out, and a cancel by the user stands apart at
    // 391.
    const std::pair<PurchaseFailureReason, int> table[] = {
        {PurchaseFailureReason::PurchasingUnavailable, 300},
        {PurchaseFailureReason::ExistingPurchasePending, 301},
        {PurchaseFailureReason::ProductUnavailable, 302},
        {PurchaseFailureReason::SignatureInvalid, 303},
        {PurchaseFailureReason::UserCancelled, 391},
        {PurchaseFailureReason::PaymentDeclined, 305},
        {PurchaseFailureReason::DuplicateTransaction, 306},
        {PurchaseFailureReason::Unknown, 307},
    };
    for (const auto& [reason, code] : table) {
        int got = static_cast<int>(Coin::ErrorCodeOf(reason));
        EXPECT_EQ(got, code) << Engine::Store::ToString(reason);
        // These checks still fail if the mapping and the table are both changed to one of the
        // excluded values.
        EXPECT_NE(got, 0);
        EXPECT_NE(got, -1);
        EXPECT_NE(got, 304);
    }
}

TEST(PurchaseRecords, ProductNotOnSaleIsStillInTheCatalogue) {
    auto state = std::make_shared<Backends::Sim::SimStoreState>();
    StockStore(*state);
    PurchasingScene scene(std::make_shared<Backends::Sim::SimDisk>(), state);
    std::vector<Engine::Store::StoreProduct> products;
    // Replaces the callback that the scene installed, so this run adds no finish line to
    // scene.calls.
    scene.handler->onFinishInitialize = [&](const std::vector<Engine::Store::StoreProduct>& p) {
        products = p;
    };
    scene.InitializeStore({GACHA, SOLD_OUT});
    // Stops the test here on a wrong count, because products[1] is read next.
    ASSERT_EQ(products.size(), 2u);
    Coin::ProductInfo soldOut(products[1]);
    EXPECT_EQ(soldOut.productId, SOLD_OUT);
    EXPECT_EQ(soldOut.localizedTitle, "Sold out");
    EXPECT_EQ(soldOut.localizedPrice, "5");
}

}  // namespace
}  // namespace PurchasingTest
