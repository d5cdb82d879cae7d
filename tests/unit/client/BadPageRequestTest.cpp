// Broken and hostile requests from the page, through the whole scene: a request the client cannot
// read leaves one exception line and changes nothing (no store call, no stored setting, no answer),
// and an unknown key only leaves the client's log line.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "ClientScene.h"
#include "engine/Log.h"
#include "engine/Utf8.h"
#include "support/JsonTestSuite.h"

using namespace CoinShell;

namespace {

using ClientTest::GACHA;
using ClientTest::PACK;
using Platform::LogLevel;

struct BadRequests : ClientTest::ClientScene {
    void SetUp() override {
        storeState->catalogue.push_back({GACHA, "Gacha", "One draw", "$1.50", "USD", 1.5, true});
        storeState->catalogue.push_back({PACK, "Coin pack", "100 coins", "$0.99", "USD", 0.99, true});
        Start();
        Page("IapInitialize", R"({"productIds":["com.sorvani.coin.gacha","com.sorvani.coin.pack"]})");
        sim->Step();
        ASSERT_EQ(SentWithKey("IapInitializeFinished").size(), 1u);
    }

    // What a refused request must leave as it was.
    struct State {
        size_t sent;
        size_t initializations;
        size_t purchases;
        size_t open;
        size_t confirmations;
        std::map<std::string, std::string> settings;
        bool operator==(const State&) const = default;
    };
    State Now() const {
        return {Sent().size(),
                sim->store.InitializeRequests().size(),
                sim->store.PurchaseRequests().size(),
                storeState->open.size(),
                storeState->confirmations.size(),
                sim->settings.Memory()};
    }

    // Sends one message and lets a frame pass, so that the store could answer.
    void Send(const std::string& key, const std::string& value) {
        sim->log.Clear();
        Page(key, value);
        sim->Step();
        EXPECT_EQ(sim->log.Count(Engine::Log::AsWritten("OnWebContentMessage: " + key + " " +
                                                        Engine::Utf8::Sanitize(value))),
                  1u);
    }
};

// Each file as the value of a purchase and of a catalogue request: either read, or refused with one
// exception line and nothing changed.
void ExpectRequestsReadOrRefused(BadRequests& t, const std::vector<TestSupport::JsonSuiteFile>& files) {
    for (const auto& file : files) {
        SCOPED_TRACE(file.name);
        for (const char* key : {"IapPurchaseProduct", "IapInitialize"}) {
            SCOPED_TRACE(key);
            BadRequests::State before = t.Now();
            t.Send(key, file.text);
            size_t exceptions = t.sim->log.CountLevel(LogLevel::Exception);
            // No corpus file names a product of the catalogue, so none may start a purchase or close one.
            EXPECT_EQ(t.sim->store.PurchaseRequests().size(), before.purchases);
            EXPECT_EQ(t.storeState->open.size(), before.open);
            EXPECT_EQ(t.storeState->confirmations.size(), before.confirmations);
            if (file.verdict() == 'n') {
                EXPECT_EQ(exceptions, 1u);
                EXPECT_EQ(t.Now(), before);
            } else if (exceptions > 0) {
                EXPECT_EQ(exceptions, 1u);
                EXPECT_EQ(t.Now(), before);
            }
        }
    }
}

TEST_F(BadRequests, EverySuiteFileAsAPurchaseOrCatalogueRequest) {
    auto files = TestSupport::LoadJsonParsingSuite();
    if (files.empty() && !TestSupport::TestDataFolderIsSet()) {
        GTEST_SKIP() << TestSupport::JSON_SUITE_MISSING;
    }
    ASSERT_GT(files.size(), 300u) << "JSON parsing suite not found under " << TestSupport::TestDataFolder();
    ExpectRequestsReadOrRefused(*this, files);
}

TEST_F(BadRequests, EveryOwnCorpusFileAsAPurchaseOrCatalogueRequest) {
    auto files = TestSupport::LoadOwnBadJsonCorpus();
    ASSERT_GT(files.size(), 50u);
    ExpectRequestsReadOrRefused(*this, files);
}

TEST_F(BadRequests, RecordsThatCannotBeReadChangeNothing) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"IapPurchaseProduct", R"({"productId":100,"gachaId":12})"},
        {"IapPurchaseProduct", R"({"productId":null,"gachaId":12})"},
        {"IapPurchaseProduct", R"({"productId":"com.sorvani.coin.gacha","gachaId":"12"})"},
        {"IapPurchaseProduct", R"({"productId":"com.sorvani.coin.gacha","gachaId":1.5})"},
        {"IapPurchaseProduct", R"({"productId":"com.sorvani.coin.gacha","gachaId":-2147483649})"},
        {"IapPurchaseProduct", R"({"productId":"com.sorvani.coin.gacha","gachaId":12)"},
        {"IapPurchaseProduct", R"(["com.sorvani.coin.gacha",12])"},
        {"IapPurchaseProduct", "com.sorvani.coin.gacha"},
        {"IapPurchaseProduct", ""},
        {"IapInitialize", R"({"productIds":"com.sorvani.coin.gacha"})"},
        {"IapInitialize", R"({"productIds":["com.sorvani.coin.gacha",5]})"},
        {"IapInitialize", R"({"productIds":null})"},
        {"IapInitialize", R"({"productIds":)" + std::string(40, '[') + std::string(40, ']') + "}"},
    };
    for (const auto& [key, value] : cases) {
        SCOPED_TRACE(key + " " + value);
        State before = Now();
        Send(key, value);
        EXPECT_EQ(sim->log.CountLevel(LogLevel::Exception), 1u);
        EXPECT_EQ(Now(), before);
    }
    // The same purchase, readable, does reach the store.
    Send("IapPurchaseProduct", R"({"productId":"com.sorvani.coin.gacha","gachaId":12,"unknown":[{}]})");
    EXPECT_EQ(sim->log.CountLevel(LogLevel::Exception), 0u);
    EXPECT_EQ(sim->store.PurchaseRequests(), std::vector<std::string>{GACHA});
}

TEST_F(BadRequests, UnknownKeysOnlyLeaveTheLogLine) {
    const std::vector<std::string> keys = {"Unknown",
                                           "iappurchaseproduct",
                                           "GETSAVEDATA",
                                           "",
                                           "IapPurchaseProduct ",
                                           std::string("GetSaveData\0", 12),
                                           std::string(10000, 'K')};
    for (const auto& key : keys) {
        SCOPED_TRACE(key);
        State before = Now();
        Send(key, R"({"productId":"com.sorvani.coin.gacha","gachaId":1})");
        EXPECT_EQ(sim->log.CountLevel(LogLevel::Exception), 0u);
        EXPECT_EQ(Now(), before);
    }
}

}  // namespace
