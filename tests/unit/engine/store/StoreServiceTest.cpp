/*
 * Drives the store service through the simulated engine and checks what a listener hears, in which
 * order and after which frame. A test hands a listener and a product list to the purchasing
 * facade, scripts an outcome for a purchase, and calls Step to let queued answers arrive. The
 * catalogue, the open transactions and the confirmations live in a shared state object that
 * outlasts an engine, so a restart is played by building a second engine on the same state. The
 * last test runs the facade on a platform that has no store.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "backends/sim/SimEngine.h"
#include "engine/Runtime.h"

using namespace CoinShell;

namespace {

using Backends::Sim::SimEngine;
using Backends::Sim::SimPurchaseOutcome;
using Engine::Store::PurchaseFailureReason;

// A plain listener that records what the store tells it and answers deliveries as configured.
struct Recorder : Engine::Store::StoreListener {
    // One line per callback in order of arrival, so a single comparison checks content and order
    // together.
    std::vector<std::string> calls;
    // Null until OnInitialized has run, so a test has to call Initialize and then Step before it
    // uses this.
    Engine::Store::StoreController* controller = nullptr;
    // Pending leaves the delivered transaction open in the store state, to be delivered again
    // after a restart; Complete closes it.
    Engine::Store::PurchaseProcessingResult answer = Engine::Store::PurchaseProcessingResult::Pending;

    void OnInitializeFailed(Engine::Store::InitializationFailureReason error,
                            const std::optional<std::string>& m) override {
        calls.push_back("init failed " + std::string(Engine::Store::ToString(error)) + " " + m.value_or(""));
    }
    void OnInitializeFailed(Engine::Store::InitializationFailureReason error) override {
        calls.push_back("init failed " + std::string(Engine::Store::ToString(error)));
    }
    Engine::Store::PurchaseProcessingResult ProcessPurchase(
        const Engine::Store::PurchaseEventArgs& e) override {
        calls.push_back("delivered " + e.purchasedProduct.definition.id + " " +
                        e.purchasedProduct.transactionID);
        return answer;
    }
    void OnPurchaseFailed(const Engine::Store::StoreProduct& p, PurchaseFailureReason reason) override {
        calls.push_back("failed " + p.definition.id + " " + std::string(Engine::Store::ToString(reason)));
    }
    void OnInitialized(Engine::Store::StoreController& c, Engine::Store::ExtensionProvider&) override {
        controller = &c;
        calls.emplace_back("initialized");
    }
};

// Members are destroyed in reverse order, so at the end of a test the listener goes while the
// engine still stands.
struct StoreFixture : ::testing::Test {
    std::shared_ptr<Backends::Sim::SimStoreState> state = std::make_shared<Backends::Sim::SimStoreState>();
    std::unique_ptr<SimEngine> sim;
    std::unique_ptr<Recorder> listener = std::make_unique<Recorder>();

    void SetUp() override {
        // Product a is on sale and b is listed but not on sale. The default list of Initialize
        // adds c, which the catalogue does not know, so the three kinds of availability are
        // covered.
        state->catalogue.push_back({"a", "A", "first", "$1", "USD", 1, true});
        state->catalogue.push_back({"b", "B", "second", "$2", "USD", 2, false});
        sim = std::make_unique<SimEngine>(std::make_shared<Backends::Sim::SimDisk>(), state);
    }
    // Registers the identifiers as consumables and starts initialisation. The answer reaches the
    // listener at the next Step, not during this call.
    void Initialize(const std::vector<std::string>& ids = {"a", "b", "c"}) {
        Engine::Store::ConfigurationBuilder builder(Engine::Store::Purchasing::StandardModule());
        for (const auto& id : ids) {
            builder.AddProduct(id, Engine::Store::ProductType::Consumable);
        }
        Engine::Store::Purchasing::Initialize(*listener, builder);
    }
};

// A store whose answers the test posts itself.
struct PostingStore : Engine::Store::StoreService {
    // Hands the work to the service's own Later, which runs it on a Step and drops it if this
    // store has been destroyed by then.
    void Answer(std::function<void()> work) { Later(std::move(work)); }
    // The three requests do nothing, so the only answers are the ones a test posts.
    void InitializeImpl(const InitializeRequest&) override {}
    void PurchaseImpl(const Engine::Store::StoreProduct&) override {}
    void ConfirmImpl(const Engine::Store::StoreProduct&) override {}
};

// An answer posted to the main thread reaches neither a store nor a listener that is gone by then.
TEST_F(StoreFixture, AnswersAfterTheStoreOrTheListenerIsGoneAreDropped) {
    // Both loops also run a control in which nothing is destroyed and the answer must arrive.
    // Without it, a queue that dropped all its work would pass.
    for (const bool storeGone : {false, true}) {
        auto store = std::make_unique<PostingStore>();
        bool ran = false;
        store->Answer([&ran] { ran = true; });
        if (storeGone) {
            store.reset();
        }
        sim->Step();
        EXPECT_EQ(ran, !storeGone) << (storeGone ? "store gone" : "store kept");
    }
    // Counts through a pointer to a local of the test, because the listener itself may be gone by
    // the time the count is read.
    struct Counting : Recorder {
        int* heard = nullptr;
        void OnInitialized(Engine::Store::StoreController&, Engine::Store::ExtensionProvider&) override {
            ++*heard;
        }
    };
    for (const bool listenerGone : {false, true}) {
        int heard = 0;
        auto counting = std::make_unique<Counting>();
        counting->heard = &heard;
        Engine::Store::ConfigurationBuilder builder(Engine::Store::Purchasing::StandardModule());
        builder.AddProduct("a", Engine::Store::ProductType::Consumable);
        Engine::Store::Purchasing::Initialize(*counting, builder);
        if (listenerGone) {
            // The initialisation answer is still queued at this point, so Step meets it with its
            // listener already destroyed.
            counting.reset();
        }
        sim->Step();
        EXPECT_EQ(heard, listenerGone ? 0 : 1) << (listenerGone ? "listener gone" : "listener kept");
    }
}

TEST_F(StoreFixture, AnswersComeOnTheNextFrameAndPurchasesThatCannotStartFail) {
    Initialize();
    EXPECT_TRUE(listener->calls.empty());
    sim->Step();
    ASSERT_EQ(listener->calls, (std::vector<std::string>{"initialized"}));
    // Products keep the order in which they were added. An identifier the catalogue does not know
    // still gets an entry, marked as unavailable.
    const auto& all = listener->controller->AllProducts();
    ASSERT_EQ(all.size(), 3u);
    EXPECT_TRUE(all[0].availableToPurchase);
    EXPECT_FALSE(all[1].availableToPurchase);
    EXPECT_FALSE(all[2].availableToPurchase);
    EXPECT_EQ(all[0].metadata.localizedTitle, "A");

    listener->calls.clear();
    // The single scripted outcome goes to the first request. The second request for a is refused
    // because the first is still unanswered, b is not on sale, and zzz was never registered. The
    // refusals wait for the next Step like the delivery does, and the four answers come in the
    // order of the requests.
    sim->store.ScriptPurchase(SimPurchaseOutcome::Delivered());
    listener->controller->InitiatePurchase("a");
    listener->controller->InitiatePurchase("a");
    listener->controller->InitiatePurchase("b");
    listener->controller->InitiatePurchase("zzz");
    EXPECT_TRUE(listener->calls.empty());
    sim->Step();
    EXPECT_EQ(listener->calls,
              (std::vector<std::string>{"delivered a sim-1", "failed a ExistingPurchasePending",
                                        "failed b ProductUnavailable", "failed zzz ProductUnavailable"}));
}

TEST_F(StoreFixture, PendingDeliveriesComeBackAfterARestartAndCompleteOnesDoNot) {
    Initialize();
    sim->Step();
    sim->store.ScriptPurchase(SimPurchaseOutcome::Delivered());
    listener->controller->InitiatePurchase("a");
    sim->Step();
    ASSERT_EQ(state->open.size(), 1u);
    // The delivered product carried the transaction sim-1, yet the controller's own entry for a
    // shows no receipt in the session of the purchase.
    EXPECT_FALSE(listener->controller->WithId("a")->hasReceipt());

    // The old engine is destroyed first on purpose: a plain assignment would build the second
    // engine while the first was still alive.
    sim.reset();
    sim = std::make_unique<SimEngine>(std::make_shared<Backends::Sim::SimDisk>(), state);
    listener = std::make_unique<Recorder>();
    listener->answer = Engine::Store::PurchaseProcessingResult::Complete;
    Initialize();
    sim->Step();
    // The open transaction returns under its first identifier, after the initialised call. The
    // listener's Complete answer is enough to close it; the test makes no confirm call.
    EXPECT_EQ(listener->calls, (std::vector<std::string>{"initialized", "delivered a sim-1"}));
    EXPECT_TRUE(state->open.empty());
    ASSERT_EQ(state->confirmations.size(), 1u);
    EXPECT_TRUE(state->confirmations[0].closed);
}

// A failure carries a transaction's receipt only while that transaction is open; neither the
// catalogue entry nor a failure keeps one after its confirmation.
TEST_F(StoreFixture, AFailureCarriesOnlyAnOpenTransaction) {
    // Keeps copies of the failed products, since the text lines of the base leave out the
    // transaction and the receipt. It still calls the base so that calls is filled as usual.
    struct Failed : Recorder {
        std::vector<Engine::Store::StoreProduct> failures;
        void OnPurchaseFailed(const Engine::Store::StoreProduct& p, PurchaseFailureReason reason) override {
            failures.push_back(p);
            Recorder::OnPurchaseFailed(p, reason);
        }
    };
    // A transaction left over from an earlier run. Initialisation puts it on the entry for a, and
    // the Recorder's default Pending answer leaves it open.
    state->open.push_back({"a", "old-1", "receipt-1"});
    auto failed = std::make_unique<Failed>();
    // Taken before the pointer moves into the fixture's listener, whose type gives no access to
    // failures. The move transfers ownership only, so the reference stays good.
    Failed& recorder = *failed;
    listener = std::move(failed);
    Initialize();
    sim->Step();
    EXPECT_EQ(listener->controller->WithId("a")->transactionID, "old-1");
    // The outcome brings a receipt text of its own. The first failure must nevertheless show
    // receipt-1, which belongs to the open transaction old-1.
    const auto duplicate =
        SimPurchaseOutcome::Failed(PurchaseFailureReason::DuplicateTransaction, "", "receipt");
    sim->store.ScriptPurchase(duplicate);
    listener->controller->InitiatePurchase("a");
    sim->Step();
    ASSERT_EQ(recorder.failures.size(), 1u);
    EXPECT_EQ(recorder.failures[0].transactionID, "old-1");
    EXPECT_EQ(recorder.failures[0].receipt, "receipt-1");

    // A copy, so the product passed for confirmation keeps its transaction and receipt while the
    // controller's own entry loses both.
    Engine::Store::StoreProduct open = *listener->controller->WithId("a");
    listener->controller->ConfirmPendingPurchase(open);
    EXPECT_FALSE(listener->controller->WithId("a")->hasReceipt());
    EXPECT_TRUE(listener->controller->WithId("a")->transactionID.empty());
    // The same outcome once more, now with no transaction open: the failed product must carry
    // neither the confirmed receipt nor the scripted one.
    sim->store.ScriptPurchase(duplicate);
    listener->controller->InitiatePurchase("a");
    sim->Step();
    ASSERT_EQ(recorder.failures.size(), 2u);
    EXPECT_TRUE(recorder.failures[1].transactionID.empty());
    EXPECT_FALSE(recorder.failures[1].receipt.has_value());
}

TEST_F(StoreFixture, PlainListenerGetsThePlainFailureAndTheHistoryKeepsTheDetails) {
    Initialize();
    sim->Step();
    listener->calls.clear();
    // The listener's callback has room for the product and the reason only. The message and the
    // store's specific code have to be fetched from the store afterwards.
    sim->store.ScriptPurchase(
        SimPurchaseOutcome::Failed(PurchaseFailureReason::SignatureInvalid, "bad signature", std::nullopt,
                                   Engine::Store::StoreSpecificPurchaseErrorCode::ClientInvalid));
    listener->controller->InitiatePurchase("a");
    sim->Step();
    EXPECT_EQ(listener->calls, (std::vector<std::string>{"failed a SignatureInvalid"}));
    EXPECT_EQ(sim->store.LastStoreSpecificErrorCode(),
              Engine::Store::StoreSpecificPurchaseErrorCode::ClientInvalid);
    EXPECT_EQ(sim->store.LastFailureDescription()->message, "bad signature");
    EXPECT_FALSE(sim->store.PurchaseUnderWay().has_value());
}

TEST_F(StoreFixture, RefusedSecondPurchaseLeavesTheOneUnderWay) {
    // In this mode, with no outcome scripted, a purchase stays under way across a Step until the
    // test calls Answer. The mode is set on the shared module before Initialize builds on it.
    Engine::Store::Purchasing::StandardModule().testStoreMode = Engine::Store::TestStoreMode::StandardUser;
    Initialize();
    sim->Step();
    listener->calls.clear();
    listener->controller->InitiatePurchase("a");
    listener->controller->InitiatePurchase("a");
    sim->Step();
    // Only the refusal is heard. It names the same product as the running purchase, so clearing
    // the purchase under way on any failure of a would lose the first request.
    EXPECT_EQ(listener->calls, (std::vector<std::string>{"failed a ExistingPurchasePending"}));
    EXPECT_EQ(sim->store.PurchaseUnderWay(), "a");
    ASSERT_TRUE(sim->store.Answer(SimPurchaseOutcome::Delivered()));
    sim->Step();
    EXPECT_EQ(listener->calls.back(), "delivered a sim-1");
    EXPECT_FALSE(sim->store.PurchaseUnderWay().has_value());
}

TEST_F(StoreFixture, PurchaseBeforeInitialisationFailsAsUnavailable) {
    // Asked of the store directly, since no controller has been handed out yet.
    sim->store.InitiatePurchase("a");
    Initialize();
    sim->Step();
    // The failure is kept until a listener is known, and then arrives ahead of the initialised
    // call because it was asked for earlier.
    EXPECT_EQ(listener->calls, (std::vector<std::string>{"failed a PurchasingUnavailable", "initialized"}));
}

}  // namespace

// The facade finds the store of a platform that has one, and a platform without one refuses.
class StorelessPlatform : public Platform::Services {
public:
    // The accessors hand out this object's own members. None is overridden for a store, so the
    // facade gets the base class's answer.
    Platform::LogSink& GetLog() override { return log; }
    Platform::SettingsStore& GetSettings() override { return settings; }
    Platform::HttpClient& GetHttp() override { return http; }
    Platform::Device& GetDevice() override { return device; }
    const Platform::Culture& GetCulture() const override { return culture; }

    Backends::Sim::SimLog log;
    Backends::Sim::SimSettings settings;
    Backends::Sim::SimHttp http;
    Backends::Sim::SimDevice device;
    Platform::Culture culture;
};

TEST(PurchasingFacadeTest, ReachesThePlatformsStoreOrRefuses) {
    {
        // The inner scope ends this engine before the storeless runtime starts. The facade takes
        // no argument, so it depends on what is running at the time of the call.
        SimEngine sim;
        EXPECT_EQ(&Engine::Store::Purchasing::Store(), &sim.store);
    }
    StorelessPlatform platform;
    Engine::Runtime runtime(platform);
    // The inner catch checks the message, and the rethrow lets EXPECT_THROW see the exception;
    // without it the macro would report that nothing was thrown.
    EXPECT_THROW(
        {
            try {
                Engine::Store::Purchasing::Store();
            } catch (const std::logic_error& error) {
                EXPECT_STREQ(error.what(), "this platform has no store");
                throw;
            }
        },
        std::logic_error);
}
