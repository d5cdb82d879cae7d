/*
 * Runs purchases through page messages against a simulated store and compares the messages the
 * page gets back. A purchase goes from IapInitialize through IapPurchaseProduct, the store's
 * answer and IapDepositItem to IapConfirmProduct, which closes the transaction; one left open is
 * reported to the page in place of the next purchase. The open transactions in storeState and the
 * option on disk outlast Restart, which is how an unfinished purchase is found again. Step lets
 * the store's answers through, so it has to come before the checks on them.
 */
#include <gtest/gtest.h>

#include <boost/json.hpp>
#include <string>
#include <vector>

#include "ClientScene.h"

using namespace CoinShell;

namespace {

using Backends::Sim::SimPurchaseOutcome;
using ClientTest::CAMPAIGN_GACHA10;
using ClientTest::ClientScene;
using ClientTest::GACHA;
using ClientTest::PACK;
using TestSupport::Delivery;

// Lists two products although the store stocks three, since only those asked for by Initialize are
// sent. The numeric price goes out as a string, 1.5 beside the displayed $1.50.
const std::string CATALOGUE =
    R"({"productInfos":[)"
    R"({"productId":"com.sorvani.coin.gacha","localizedTitle":"Gacha","localizedDescription":"One draw",)"
    R"("localizedPriceString":"$1.50","isoCurrencyCode":"USD","localizedPrice":"1.5"},)"
    R"({"productId":"com.sorvani.coin.pack","localizedTitle":"Coin pack","localizedDescription":"100 coins",)"
    R"("localizedPriceString":"$0.99","isoCurrencyCode":"USD","localizedPrice":"0.99"}]})";

// Escapes the text as JSON requires, so an id or receipt holding quotes or backslashes still gives
// a valid record.
std::string Quoted(const std::string& text) {
    return boost::json::serialize(boost::json::string(text));
}

// The scene with a stocked store. Every handler callback is first set by "another component"; the
// client's relays must have replaced all of them, so none of those may ever fire.
struct Purchases : ClientScene {
    std::vector<std::string> staleCalls;

    void SetUp() override {
        storeState->catalogue.push_back({GACHA, "Gacha", "One draw", "$1.50", "USD", 1.5, true});
        storeState->catalogue.push_back({PACK, "Coin pack", "100 coins", "$0.99", "USD", 0.99, true});
        storeState->catalogue.push_back({CAMPAIGN_GACHA10, "Campaign", "Ten", "$9.99", "USD", 9.99, true});
    }
    void BeforeClientStarts() override {
        auto stale = [this](const char* name) {
            // Takes arguments of any number and type, so one lambda fits all seven callbacks; the
            // collected name tells which of them was not replaced.
            return [this, name](const auto&...) { staleCalls.emplace_back(name); };
        };
        handler->onFinishInitialize = stale("finish initialize");
        handler->onInitializeFailed = stale("initialize failed");
        handler->onStartPurchaseError = stale("start error");
        handler->onPurchaseFailed = stale("purchase failed");
        handler->onFoundRemainProduct = stale("found remain");
        handler->onForwardRemainPurchaseError = stale("forward error");
        handler->onDeposit = stale("deposit");
    }
    // The message is evaluated only when the check fails, so front() is not called on an empty
    // vector.
    void TearDown() override { EXPECT_TRUE(staleCalls.empty()) << staleCalls.front(); }

    void Initialize(
        const std::string& request = R"({"productIds":["com.sorvani.coin.gacha","com.sorvani.coin.pack"]})") {
        Page("IapInitialize", request);
        sim->Step();
    }
    // Builds the expected message from the open transaction itself, so it has to be called before
    // the confirmation removes that entry; at() throws when the index is past the open ones.
    std::string Deposit(const std::string& productId, size_t transaction, const std::string& option) {
        const auto& open = storeState->open.at(transaction);
        return R"({"productId":")" + productId + R"(","transactionID":)" + Quoted(open.transactionID) +
               R"(,"receipt":)" + Quoted(open.receipt) + R"(,"option":")" + option + R"("})";
    }
    std::string StoredOption() const { return disk->values.at("IapGachaOption"); }
};

TEST_F(Purchases, TheTypicalPurchaseRunsFromCatalogueToConfirmation) {
    Start();
    Initialize();
    ASSERT_EQ(sim->store.InitializeRequests().size(), 1u);
    EXPECT_EQ(sim->store.InitializeRequests()[0].products.size(), 2u);
    EXPECT_EQ(Sent(), (std::vector<Delivery>{{"IapInitializeFinished", CATALOGUE}}));

    Page("IapPurchaseProduct", R"({"productId":"com.sorvani.coin.gacha","gachaId":12})");
    EXPECT_EQ(sim->store.PurchaseRequests(), std::vector<std::string>{GACHA});
    // The option is on disk before the store has answered, so it does not depend on the client
    // living until the delivery.
    EXPECT_EQ(StoredOption(), "12");
    ASSERT_TRUE(sim->store.Answer(SimPurchaseOutcome::Delivered()));
    sim->Step();
    ASSERT_EQ(storeState->open.size(), 1u);
    EXPECT_EQ(SentWithKey("IapDepositItem"),
              (std::vector<Delivery>{{"IapDepositItem", Deposit(GACHA, 0, "12")}}));

    // Copied first, because the confirmation takes the entry out of open.
    const std::string transaction = storeState->open[0].transactionID;
    Page("IapConfirmProduct", GACHA);
    ASSERT_EQ(storeState->confirmations.size(), 1u);
    EXPECT_EQ(storeState->confirmations[0].transactionID, transaction);
    EXPECT_TRUE(storeState->confirmations[0].closed);
    EXPECT_TRUE(storeState->open.empty());
    EXPECT_EQ(Sent().size(), 2u);
}

TEST_F(Purchases, AnUnconfirmedPurchaseIsOfferedAgainAfterARestart) {
    const std::string request = R"({"productIds":["com.sorvani.coin.campaign.gacha10"]})";
    Start();
    Initialize(request);
    Page("IapPurchaseProduct", R"({"productId":"com.sorvani.coin.campaign.gacha10","gachaId":13})");
    sim->store.Answer(SimPurchaseOutcome::Delivered());
    sim->Step();
    ASSERT_EQ(SentWithKey("IapDepositItem").size(), 1u);
    // Built before the restart, so the match further down shows that the same transaction, receipt
    // and option come back.
    const std::string deposit = Deposit(CAMPAIGN_GACHA10, 0, "13");

    Restart();
    Initialize(request);
    ASSERT_EQ(SentWithKey("IapInitializeFinished").size(), 1u);
    // Asks for another product and option on purpose. The store is not called, the page hears of
    // the remaining campaign product instead, and the deposit still carries 13, so this request
    // has not overwritten the option with 99.
    Page("IapPurchaseProduct", R"({"productId":"com.sorvani.coin.gacha","gachaId":99})");
    EXPECT_TRUE(sim->store.PurchaseRequests().empty());
    Page("IapForwardRemainPurchase", "");
    const auto sent = Sent();
    EXPECT_EQ(
        std::vector<Delivery>(sent.begin() + 1, sent.end()),
        (std::vector<Delivery>{{"IapFoundRemainProduct", CAMPAIGN_GACHA10}, {"IapDepositItem", deposit}}));

    Page("IapConfirmProduct", CAMPAIGN_GACHA10);
    ASSERT_EQ(storeState->confirmations.size(), 1u);
    EXPECT_TRUE(storeState->confirmations[0].closed);
    EXPECT_TRUE(storeState->open.empty());
}

TEST_F(Purchases, ACancelledDeliveryIsHeldAndReportedAtTheNextRequest) {
    Start();
    Initialize();
    Page("IapPurchaseProduct", R"({"productId":"com.sorvani.coin.pack","gachaId":0})");
    sim->store.Answer(SimPurchaseOutcome::Delivered());
    sim->Step();
    const size_t before = Sent().size();
    Page("IapCancelProduct", "ignored");
    // Cancelling sends nothing by itself. The held pack surfaces when the next purchase is asked
    // for, here of another product, and the store sees no second request.
    EXPECT_EQ(Sent().size(), before);
    Page("IapPurchaseProduct", R"({"productId":"com.sorvani.coin.gacha","gachaId":1})");
    EXPECT_EQ(Sent().back(), (Delivery{"IapFoundRemainProduct", PACK}));
    EXPECT_EQ(sim->store.PurchaseRequests().size(), 1u);
}

TEST_F(Purchases, FailuresReachThePageAsTheirCodesOrText) {
    Start();
    Page("IapPurchaseProduct", R"({"productId":"com.sorvani.coin.gacha","gachaId":1})");
    Page("IapForwardRemainPurchase", "");
    sim->store.FailNextInitialize(Engine::Store::InitializationFailureReason::AppNotKnown, "no such app");
    Initialize();
    Initialize();
    Page("IapPurchaseProduct", R"({"productId":"com.sorvani.coin.unknown","gachaId":1})");
    Page("IapPurchaseProduct", R"({"productId":"com.sorvani.coin.gacha","gachaId":1})");
    sim->store.Answer(SimPurchaseOutcome::Failed(Engine::Store::PurchaseFailureReason::UserCancelled, "no"));
    sim->Step();
    sim->device.SetReachability(Platform::NetworkReachability::NotReachable);
    Page("IapPurchaseProduct", R"({"productId":"com.sorvani.coin.gacha","gachaId":1})");
    // The entries follow the steps above in order: 201 for a purchase before initialization, 401
    // for a forward at that same stage, the failed first Initialize, the successful second, 202
    // for a product not in the catalogue, 391 for the user's cancel and 101 without a network. The
    // keys are compared letter for letter, Purchse included.
    EXPECT_EQ(
        Sent(),
        (std::vector<Delivery>{
            {"IapStartPurchseFailed", "201"},
            {"IapForwardRemainPurchaseFailed", "401"},
            {"IapInitializeFailed",
             "[IapManager] Billing failed to initialize. Reason: AppNotKnown. More details: no such app"},
            {"IapInitializeFinished", CATALOGUE},
            {"IapStartPurchseFailed", "202"},
            {"IapPurchseFailed", "391"},
            {"IapStartPurchseFailed", "101"},
        }));
}

TEST_F(Purchases, AMissingGachaIdGivesTheOptionZero) {
    Start();
    Initialize();
    Page("IapPurchaseProduct", R"({"productId":"com.sorvani.coin.gacha"})");
    EXPECT_EQ(sim->store.PurchaseRequests(), std::vector<std::string>{GACHA});
    // An absent gachaId counts as 0 and the purchase goes ahead, unlike one of the wrong type,
    // such as a quoted 12, which makes the whole request fail.
    EXPECT_EQ(StoredOption(), "0");
}

TEST_F(Purchases, RequestsThatAreNotTheirRecordAreCaughtAndCallNothing) {
    const std::vector<std::pair<std::string, std::string>> requests = {
        {"IapInitialize", "not json"},
        {"IapInitialize", R"({"productIds":"com.sorvani.coin.gacha"})"},
        {"IapPurchaseProduct", R"({"productId":"com.sorvani.coin.gacha","gachaId":)"},
        {"IapPurchaseProduct", R"({"productId":"com.sorvani.coin.gacha","gachaId":"12"})"},
        {"IapPurchaseProduct", ""},
    };
    Start();
    // Initialized first, so that a purchase request fails because of its text and not because the
    // store is not ready.
    Initialize();
    const size_t sent = Sent().size();
    for (const auto& [key, value] : requests) {
        Page(key, value);
        sim->Step();
    }
    EXPECT_EQ(overlay->errors.size(), requests.size());
    EXPECT_EQ(sim->log.CountLevel(Platform::LogLevel::Exception), requests.size());
    EXPECT_EQ(sim->store.InitializeRequests().size(), 1u);
    EXPECT_TRUE(sim->store.PurchaseRequests().empty());
    // A malformed request is caught before its option is stored, so no entry appears on disk.
    EXPECT_EQ(disk->values.count("IapGachaOption"), 0u);
    EXPECT_EQ(Sent().size(), sent);
}

using NoPurchasing = ClientScene;

TEST_F(NoPurchasing, PurchaseRequestsFailClearlyWithoutAHandler) {
    withPurchasing = false;
    Start();
    const std::vector<std::pair<std::string, std::string>> requests = {
        {"IapInitialize", R"({"productIds":["a"]})"},
        {"IapPurchaseProduct", R"({"productId":"a","gachaId":1})"},
        {"IapCancelProduct", ""},
        {"IapForwardRemainPurchase", ""},
        {"IapConfirmProduct", "a"},
    };
    for (const auto& [key, value] : requests) {
        Page(key, value);
    }
    // Each of the five keys ends as an error on the overlay, and the page is sent no failure code,
    // unlike a purchase turned down by a handler that exists.
    EXPECT_EQ(overlay->errors,
              std::vector<std::string>(requests.size(), "the scene holds no live IapHandler"));
    EXPECT_TRUE(Sent().empty());
}

}  // namespace
