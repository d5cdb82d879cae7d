/*
 * Drives the desktop test store as a game would: build a configuration, initialize with a
 * listener, start a purchase, step the engine, then read what the listener collected. Answers
 * given to the store decide purchases without a dialog; in the dialog tests, buttons are pressed
 * through GTK instead. Restarts are played by destroying one store and opening another on the same
 * folder, where unconfirmed and deferred purchases are kept. Deferred approvals come from timers
 * on the GLib main context, so those tests also run that context. The last tests cover the parsing
 * of answers and the dialogs.
 */
#include "backends/desktop/gtk/DesktopTestStore.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <vector>

#include "backends/sim/SimEngine.h"

namespace fs = std::filesystem;
using namespace CoinShell;
using namespace CoinShell::Engine::Store;
using namespace CoinShell::Backends::Desktop;
using namespace CoinShell::Backends::Desktop::Gtk;

namespace {

// Keeps what the store reported; deliveries stay open unless the test says otherwise.
class Listener : public DetailedStoreListener {
public:
    // Keeps the message and drops the reason, while the overload below keeps the reason's name.
    // Both put "init: " in front, which sets them apart from purchase failures, stored as the bare
    // name.
    void OnInitializeFailed(InitializationFailureReason, const std::optional<std::string>& message) override {
        failures.push_back("init: " + message.value_or(""));
    }
    void OnInitializeFailed(InitializationFailureReason reason) override {
        failures.push_back("init: " + std::string(ToString(reason)));
    }
    // Pending leaves the transaction open until ConfirmPendingPurchase is called. The restart
    // tests depend on this: a purchase completed here would not be delivered again.
    PurchaseProcessingResult ProcessPurchase(const PurchaseEventArgs& e) override {
        deliveries.push_back(e.purchasedProduct);
        return PurchaseProcessingResult::Pending;
    }
    void OnPurchaseFailed(const StoreProduct&, PurchaseFailureReason reason) override {
        failures.emplace_back(ToString(reason));
    }
    void OnPurchaseFailed(const StoreProduct&, const PurchaseFailureDescription& description) override {
        failures.emplace_back(ToString(description.reason));
    }
    // The controller is borrowed, not owned, and used only while its store lives. It stays null
    // when initialization fails, which the tests take as the sign of failure.
    void OnInitialized(StoreController& c, ExtensionProvider&) override { controller = &c; }

    StoreController* controller = nullptr;
    std::vector<StoreProduct> deliveries;
    std::vector<std::string> failures;
};

// The engine is a member, so it outlives the stores that the tests hold as locals. One engine
// serves all stores of a test, including those opened after a restart.
struct DesktopTestStoreTest : ::testing::Test {
    void SetUp() override {
        folder = fs::temp_directory_path() / ("coin-teststore-" + std::to_string(getpid()));
        fs::remove_all(folder);
    }
    void TearDown() override { fs::remove_all(folder); }

    // Opens a store on the fixture's folder, so a second call within a test sees what the first
    // store recorded. The catalogue has one item for sale and one whose last field marks it as not
    // sold. With no answers and the module's mode left alone, a purchase is approved without a
    // dialog.
    std::unique_ptr<DesktopTestStore> Open(std::vector<StoreAnswer> answers = {}) {
        std::vector<TestStoreItem> items = {{"a.gacha", "Gacha", "One draw", 1.99, "$1.99", "USD", true},
                                            {"a.closed", "Closed", "Not sold", 5, "$5.00", "USD", false}};
        return std::make_unique<DesktopTestStore>(folder, items, std::move(answers));
    }
    void Initialize(DesktopTestStore& store, Listener& listener, const std::vector<std::string>& ids) {
        ConfigurationBuilder builder(store.StandardModule());
        for (const auto& id : ids) {
            builder.AddProduct(id, ProductType::Consumable);
        }
        store.Initialize(listener, builder);
        // The outcome is read after one step. Transactions left open by an earlier store are
        // delivered by then too, so a test can count deliveries right after this helper.
        engine.Step();
        ASSERT_NE(listener.controller, nullptr) << (listener.failures.empty() ? "" : listener.failures[0]);
    }
    fs::path folder;
    Backends::Sim::SimEngine engine;
};

TEST_F(DesktopTestStoreTest, SellsOnlyWhatTheCatalogueLists) {
    auto store = Open();
    Listener listener;
    // One product that is sold, one listed as not sold, and one the catalogue doesn't know. The
    // results come back in this order, which the indexes below rely on.
    Initialize(*store, listener, {"a.gacha", "a.closed", "page.own"});
    const auto& products = listener.controller->AllProducts();
    ASSERT_EQ(products.size(), 3u);
    EXPECT_EQ(products[0].metadata.localizedTitle, "Gacha");
    EXPECT_EQ(products[0].metadata.localizedPriceString, "$1.99");
    EXPECT_DOUBLE_EQ(products[0].metadata.localizedPrice, 1.99);
    EXPECT_TRUE(products[0].availableToPurchase);
    // Listed unavailable and refused: an entry marked so, and an identifier the catalogue lacks.
    for (const auto* id : {"a.closed", "page.own"}) {
        // Emptied for each identifier, so that the comparison sees this purchase's failure alone.
        listener.failures.clear();
        listener.controller->InitiatePurchase(id);
        engine.Step();
        EXPECT_EQ(listener.failures, std::vector<std::string>{"ProductUnavailable"}) << id;
    }
    EXPECT_FALSE(products[1].availableToPurchase);
    EXPECT_FALSE(products[2].availableToPurchase);
    // An identifier without a catalogue entry is still returned as a product, but there is no
    // title to fill in.
    EXPECT_EQ(products[2].metadata.localizedTitle, "");
    EXPECT_TRUE(listener.deliveries.empty());
}

TEST_F(DesktopTestStoreTest, RecordsThatCannotBeOpenedFailEveryInitialisationWithTheirReason) {
    fs::create_directories(folder / TestStoreRecords::FILE_NAME);  // a folder where the file should be
    auto store = Open();
    const std::string reason =
        "test store: cannot open " + (folder / TestStoreRecords::FILE_NAME).string() + ": ";
    // The second attempt uses the same store with a fresh listener: the failure to open the
    // records must be reported again, not just once.
    for (int attempt = 0; attempt < 2; ++attempt) {
        SCOPED_TRACE(attempt);
        Listener listener;
        ConfigurationBuilder builder(store->StandardModule());
        builder.AddProduct("a.gacha", ProductType::Consumable);
        store->Initialize(listener, builder);
        engine.Step();
        EXPECT_EQ(listener.controller, nullptr);
        ASSERT_EQ(listener.failures.size(), 1u);
        // Compares the beginning only, because the system's own explanation follows the prefix.
        EXPECT_EQ(listener.failures[0].rfind("init: " + reason, 0), 0u) << listener.failures[0];
    }
}

TEST_F(DesktopTestStoreTest, ACatalogueRequestWithNothingForSaleFailsAsAStoreFailsIt) {
    // Either nothing sold is requested alone, or together with an unknown identifier. One sellable
    // product among the others is enough for success, as the catalogue test shows with its three
    // identifiers.
    for (const std::vector<std::string>& ids :
         {std::vector<std::string>{"a.closed"}, std::vector<std::string>{"page.own", "a.closed"}}) {
        auto store = Open();
        Listener listener;
        ConfigurationBuilder builder(store->StandardModule());
        for (const auto& id : ids) {
            builder.AddProduct(id, ProductType::Consumable);
        }
        store->Initialize(listener, builder);
        engine.Step();
        EXPECT_EQ(listener.controller, nullptr);
        EXPECT_EQ(listener.failures, std::vector<std::string>{"init: NoProductsAvailable"});
    }
}

TEST_F(DesktopTestStoreTest, ADeferredPurchaseIsKeptWithItsTimeAndApprovedAfterARestart) {
    std::string deferredTransaction;
    {
        auto store = Open({*StoreAnswer::Parse("defer:300ms")});
        Listener listener;
        Initialize(*store, listener, {"a.gacha"});
        // Keeps the identifier in a variable outside the block, since the later stores must be
        // shown to hold this same transaction.
        store->SetDeferredListener([&](const StoreProduct& p) { deferredTransaction = p.transactionID; });
        listener.controller->InitiatePurchase("a.gacha");
        engine.Step();
        ASSERT_FALSE(deferredTransaction.empty());
        EXPECT_TRUE(listener.deliveries.empty());
        // Stopped before the approval.
    }
    {
        // Started again before it is due: nothing is open yet, and the deferral is still kept.
        auto store = Open();
        Listener listener;
        Initialize(*store, listener, {"a.gacha"});
        EXPECT_TRUE(listener.deliveries.empty());
        // Reads the folder through a second records object while the store is still alive, which
        // shows that the deferral is in the stored data.
        const auto records = TestStoreRecords::OpenIn(folder).Value();
        ASSERT_EQ(records->Deferred().Value().size(), 1u);
        EXPECT_EQ(records->Deferred().Value()[0].transaction.transactionId, deferredTransaction);
    }
    // 350 ms is longer than the 300 ms deferral, which has been running since the first store took
    // the purchase, so the approval is due whatever time the steps in between used.
    usleep(350 * 1000);
    // Opened without answers: the time of the approval can come only from the records.
    auto store = Open();
    Listener listener;
    Initialize(*store, listener, {"a.gacha"});
    // No purchase was started on this store, so the one delivery is the deferred transaction,
    // approved during initialization.
    ASSERT_EQ(listener.deliveries.size(), 1u);
    EXPECT_EQ(listener.deliveries[0].transactionID, deferredTransaction);
    EXPECT_TRUE(listener.deliveries[0].hasReceipt());
    // Once approved, the transaction must have left the deferred list, or the next start would
    // approve it a second time.
    EXPECT_TRUE(TestStoreRecords::OpenIn(folder).Value()->Deferred().Value().empty());
}

TEST_F(DesktopTestStoreTest, AnOpenTransactionIsDeliveredAgainAfterARestartUntilConfirmed) {
    StoreProduct bought;
    {
        auto store = Open();
        Listener listener;
        Initialize(*store, listener, {"a.gacha"});
        listener.controller->InitiatePurchase("a.gacha");
        engine.Step();
        ASSERT_EQ(listener.deliveries.size(), 1u);
        // Copied, because the listener and its list end with this block while the identifier and
        // receipt are compared in later ones.
        bought = listener.deliveries[0];
        EXPECT_FALSE(bought.transactionID.empty());
        EXPECT_TRUE(bought.hasReceipt());
    }
    {
        auto restarted = Open();
        Listener listener;
        Initialize(*restarted, listener, {"a.gacha"});
        ASSERT_EQ(listener.deliveries.size(), 1u);
        EXPECT_EQ(listener.deliveries[0].transactionID, bought.transactionID);
        EXPECT_EQ(listener.deliveries[0].receipt, bought.receipt);
        EXPECT_EQ(listener.deliveries[0].metadata.localizedTitle, "Gacha");
        // Closes the transaction in the records; the next store must then start with no delivery.
        listener.controller->ConfirmPendingPurchase(listener.deliveries[0]);
    }
    auto again = Open();
    Listener listener;
    Initialize(*again, listener, {"a.gacha"});
    EXPECT_TRUE(listener.deliveries.empty());
    listener.controller->InitiatePurchase("a.gacha");
    engine.Step();
    ASSERT_EQ(listener.deliveries.size(), 1u);
    // A new purchase of the same product is a new transaction, not the confirmed one brought back.
    EXPECT_NE(listener.deliveries[0].transactionID, bought.transactionID);
}

TEST_F(DesktopTestStoreTest, AFixedAnswerDecidesEveryPurchase) {
    // The word "cancel" stands for UserCancelled; the other answers are spelled like the failure
    // reason they produce.
    const std::pair<const char*, const char*> cases[] = {
        {"cancel", "UserCancelled"},
        {"PaymentDeclined", "PaymentDeclined"},
        {"SignatureInvalid", "SignatureInvalid"},
    };
    for (const auto& [answer, reason] : cases) {
        auto store = Open({*StoreAnswer::Parse(answer)});
        Listener listener;
        Initialize(*store, listener, {"a.gacha"});
        listener.controller->InitiatePurchase("a.gacha");
        engine.Step();
        EXPECT_TRUE(listener.deliveries.empty()) << answer;
        EXPECT_EQ(listener.failures, std::vector<std::string>{reason}) << answer;
    }
}

TEST_F(DesktopTestStoreTest, ASequenceAnswersThePurchasesInOrderAndRepeatsItsLastAnswer) {
    auto store = Open(*StoreAnswer::ParseSequence("approve,PaymentDeclined,cancel"));
    Listener listener;
    Initialize(*store, listener, {"a.gacha"});
    std::vector<std::string> outcomes;
    for (int purchase = 0; purchase < 5; ++purchase) {
        // Deliveries pile up over the loop, so a purchase was delivered if the list grew. Failures
        // are emptied each time, and at(0) throws if a purchase brought neither outcome.
        const size_t delivered = listener.deliveries.size();
        listener.failures.clear();
        listener.controller->InitiatePurchase("a.gacha");
        engine.Step();
        outcomes.push_back(listener.deliveries.size() > delivered ? "delivered" : listener.failures.at(0));
    }
    // Three answers serve five purchases: the first three are used in order, and the fourth and
    // fifth repeat "cancel".
    EXPECT_EQ(outcomes, (std::vector<std::string>{"delivered", "PaymentDeclined", "UserCancelled",
                                                  "UserCancelled", "UserCancelled"}));
}

TEST_F(DesktopTestStoreTest, ADeferredPurchaseIsReportedThenApproved) {
    auto store = Open({*StoreAnswer::Parse("defer")});
    Listener listener;
    Initialize(*store, listener, {"a.gacha"});
    std::vector<std::string> deferred;
    listener.controller->InitiatePurchase("a.gacha");
    // Setting this after the purchase has started is early enough, because the deferral is
    // reported during the step that follows.
    store->SetDeferredListener([&](const StoreProduct& p) { deferred.push_back(p.definition.id); });
    engine.Step();
    EXPECT_EQ(deferred, std::vector<std::string>{"a.gacha"});
    EXPECT_TRUE(listener.deliveries.empty());
    // GLib's monotonic clock counts microseconds, so this allows five seconds for the default
    // deferral to run out.
    const gint64 until = g_get_monotonic_time() + 5 * G_USEC_PER_SEC;
    while (listener.deliveries.empty() && g_get_monotonic_time() < until) {
        // TRUE lets the iteration sleep until a source is ready. The engine isn't stepped here:
        // the approval arrives from the main context alone.
        g_main_context_iteration(nullptr, TRUE);
    }
    ASSERT_EQ(listener.deliveries.size(), 1u);
    EXPECT_FALSE(listener.deliveries[0].transactionID.empty());
}

// An approval timer that fires after its store is gone approves nothing.
TEST_F(DesktopTestStoreTest, AnApprovalDueAfterTheStoreIsGoneIsNotDelivered) {
    // With no delay the approval is due at once, so only the store's destruction can keep it from
    // being delivered.
    auto answer = StoreAnswer::Parse("defer:0s");
    ASSERT_TRUE(answer);
    auto store = Open({*answer});
    Listener listener;
    Initialize(*store, listener, {"a.gacha"});
    listener.controller->InitiatePurchase("a.gacha");
    store.reset();
    engine.Step();
    // A fifth of a second, 200 ms, for a leftover timer to fire. The iterations don't block, since
    // with no source ready a blocking one might never return to check the clock.
    const gint64 until = g_get_monotonic_time() + G_USEC_PER_SEC / 5;
    while (g_get_monotonic_time() < until) {
        g_main_context_iteration(nullptr, FALSE);
    }
    EXPECT_TRUE(listener.deliveries.empty());
}

TEST(StoreAnswerTest, ParsesTheAnswersAndEveryFailureReason) {
    EXPECT_EQ(StoreAnswer::Parse("approve")->kind, StoreAnswer::Kind::Approve);
    EXPECT_EQ(StoreAnswer::Parse("defer")->kind, StoreAnswer::Kind::Defer);
    EXPECT_EQ(StoreAnswer::Parse("cancel")->reason, PurchaseFailureReason::UserCancelled);
    // Walks the reasons by number, which needs them to run from 0 without gaps and Unknown to be
    // the last. A reason added after Unknown would not be covered.
    for (int value = 0; value <= static_cast<int>(PurchaseFailureReason::Unknown); ++value) {
        const auto reason = static_cast<PurchaseFailureReason>(value);
        auto parsed = StoreAnswer::Parse(std::string(ToString(reason)));
        ASSERT_TRUE(parsed.has_value()) << ToString(reason);
        EXPECT_EQ(parsed->kind, StoreAnswer::Kind::Fail);
        EXPECT_EQ(parsed->reason, reason);
    }
    EXPECT_EQ(StoreAnswer::Parse("defer")->approveAfterMs, StoreAnswer::DEFAULT_APPROVAL_MS);
    EXPECT_EQ(StoreAnswer::Parse("defer:5s")->approveAfterMs, 5000);
    EXPECT_EQ(StoreAnswer::Parse("defer:250ms")->approveAfterMs, 250);
    EXPECT_EQ(StoreAnswer::Parse("defer:0s")->approveAfterMs, 0);
    // Names are case-sensitive, and a delay needs a whole, non-negative number with the unit "s"
    // or "ms". 86401 seconds is one more than a day.
    for (const char* bad : {"", "Approve", "yes", "paymentdeclined", "defer:", "defer:5", "defer:-1s",
                            "defer:s", "defer:1.5s", "defer:86401s", "defer:5m"}) {
        EXPECT_FALSE(StoreAnswer::Parse(bad).has_value()) << bad;
    }
}

TEST(StoreAnswerTest, ASequenceIsReadOnlyWhenEveryAnswerIsOne) {
    auto sequence = StoreAnswer::ParseSequence("approve,PaymentDeclined,defer");
    ASSERT_TRUE(sequence.has_value());
    ASSERT_EQ(sequence->size(), 3u);
    EXPECT_EQ((*sequence)[0].kind, StoreAnswer::Kind::Approve);
    EXPECT_EQ((*sequence)[1].reason, PurchaseFailureReason::PaymentDeclined);
    EXPECT_EQ((*sequence)[2].kind, StoreAnswer::Kind::Defer);
    EXPECT_EQ(StoreAnswer::ParseSequence("cancel")->size(), 1u);
    // One unreadable piece refuses the whole sequence: empty pieces count as unreadable, and
    // blanks after a comma are not trimmed.
    for (const char* bad :
         {"", ",", "approve,", ",approve", "approve,,cancel", "approve, cancel", "approve;cancel"}) {
        EXPECT_FALSE(StoreAnswer::ParseSequence(bad).has_value()) << bad;
    }
}

}  // namespace

namespace {

// The labels of the dialog's buttons, and a click on the one with this label.
void Collect(GtkWidget* widget, std::vector<std::string>& labels, std::vector<std::string>& texts) {
    // Stops at a button without looking inside, so the label widget that shows its caption isn't
    // counted among the texts.
    if (GTK_IS_BUTTON(widget)) {
        labels.emplace_back(gtk_button_get_label(GTK_BUTTON(widget)));
        return;
    }
    if (GTK_IS_LABEL(widget)) {
        texts.emplace_back(gtk_label_get_text(GTK_LABEL(widget)));
    }
    // Visits children in order and each one's descendants before its sibling, so the first text is
    // the first label in the tree.
    for (GtkWidget* child = gtk_widget_get_first_child(widget); child;
         child = gtk_widget_get_next_sibling(child)) {
        Collect(child, labels, texts);
    }
}

// A click on the button with this label, or "<close>" (the window manager's close) or "<escape>" (the
// action the Escape key runs).
bool Click(GtkWidget* widget, const std::string& label) {
    // Both special names act on the widget passed in, so the caller has to pass the dialog window
    // itself rather than a child.
    if (label == "<close>") {
        gtk_window_close(GTK_WINDOW(widget));
        return true;
    }
    if (label == "<escape>") {
        return gtk_widget_activate_action(widget, "window.close", nullptr);
    }
    if (GTK_IS_BUTTON(widget) && label == gtk_button_get_label(GTK_BUTTON(widget))) {
        g_signal_emit_by_name(widget, "clicked");
        return true;
    }
    for (GtkWidget* child = gtk_widget_get_first_child(widget); child;
         child = gtk_widget_get_next_sibling(child)) {
        // Returns as soon as a button was clicked. The click closes the dialog, so going on to the
        // next sibling could touch widgets that no longer exist.
        if (Click(child, label)) {
            return true;
        }
    }
    return false;
}

TEST_F(DesktopTestStoreTest, TheDialogsOfferBuyAndCancelOrEveryFailure) {
    // Reports a missing display by returning false, where gtk_init would end the program.
    if (!gtk_init_check()) {
        GTEST_SKIP() << "needs a display (run under xvfb-run)";
    }
    struct Case {
        TestStoreMode mode;
        const char* click;
        size_t buttons;
        bool delivered;
        std::vector<std::string> failures;
    };
    const Case cases[] = {
        {TestStoreMode::StandardUser, "Buy", 2, true, {}},
        {TestStoreMode::StandardUser, "Cancel", 2, false, {"UserCancelled"}},
        {TestStoreMode::DeveloperUser, "Fail: PaymentDeclined", 10, false, {"PaymentDeclined"}},
        {TestStoreMode::StandardUser, "<close>", 2, false, {"UserCancelled"}},
        {TestStoreMode::DeveloperUser, "<escape>", 10, false, {"UserCancelled"}},
    };
    for (const auto& c : cases) {
        // The "Buy" case leaves its transaction open, as the listener answers Pending. Without an
        // empty folder the next case would get it delivered again and count 1 where 0 is expected.
        fs::remove_all(folder);
        auto store = Open();
        // Choosing a mode makes the store ask through a dialog instead of approving by itself.
        store->StandardModule().testStoreMode = c.mode;
        Listener listener;
        Initialize(*store, listener, {"a.gacha"});
        listener.controller->InitiatePurchase("a.gacha");
        // The dialog is there as soon as the purchase starts, and its outcome is read straight
        // after the click; neither needs an engine step.
        ASSERT_NE(store->OpenDialog(), nullptr);
        std::vector<std::string> labels;
        std::vector<std::string> texts;
        Collect(GTK_WIDGET(store->OpenDialog()), labels, texts);
        EXPECT_EQ(labels.size(), c.buttons) << c.click;
        ASSERT_FALSE(texts.empty());
        EXPECT_TRUE(texts[0].starts_with("Buy Gacha for $1.99?")) << texts[0];
        ASSERT_TRUE(Click(GTK_WIDGET(store->OpenDialog()), c.click)) << c.click;
        EXPECT_EQ(store->OpenDialog(), nullptr);
        EXPECT_EQ(listener.deliveries.size(), c.delivered ? 1u : 0u) << c.click;
        EXPECT_EQ(listener.failures, c.failures) << c.click;
    }
}

// A store destroyed while its dialog is open closes the dialog and answers nothing.
TEST_F(DesktopTestStoreTest, AStoreDestroyedWithItsDialogOpenAnswersNothing) {
    if (!gtk_init_check()) {
        GTEST_SKIP() << "needs a display (run under xvfb-run)";
    }
    auto store = Open();
    store->StandardModule().testStoreMode = TestStoreMode::StandardUser;
    Listener listener;
    Initialize(*store, listener, {"a.gacha"});
    listener.controller->InitiatePurchase("a.gacha");
    GtkWindow* dialog = store->OpenDialog();
    ASSERT_NE(dialog, nullptr);
    // GLib sets the variable to null when the dialog is finalized, so the check below can tell
    // that it is gone without touching freed memory.
    g_object_add_weak_pointer(G_OBJECT(dialog), reinterpret_cast<gpointer*>(&dialog));
    store.reset();
    engine.Step();
    // Runs whatever is still queued on the main context, without waiting, so that a late answer or
    // a delayed release of the dialog happens before the checks.
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    EXPECT_EQ(dialog, nullptr);
    EXPECT_TRUE(listener.deliveries.empty());
    // Closing by hand counts as UserCancelled, but a dialog closed by its store's end must not
    // report even that.
    EXPECT_TRUE(listener.failures.empty());
}

}  // namespace
