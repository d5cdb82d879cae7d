/*
 * Plays purchase conversations against the shell on a simulated engine and against the reference
 * model, and fails at the first step where the two disagree. For every step the model first says
 * what the page should be told, the same step is then done to the shell, and the messages,
 * transactions, kept saves, log lines and confirmations are compared. A restart step rebuilds the
 * engine while the disk and the store's state stay. The conversations come from a seeded
 * generator, whose failures are shrunk by replaying them, and from a table of fixed rows. The last
 * test checks the model alone.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <boost/json.hpp>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "PurchaseModel.h"
#include "backends/sim/SimEngine.h"
#include "client/GameClient.h"
#include "engine/Json.h"
#include "purchasing/IapConfig.h"
#include "purchasing/IapHandler.h"
#include "purchasing/IapManager.h"
#include "storage/Game.h"
#include "support/PageDeliveries.h"
#include "webview/EnvelopeCodec.h"

using namespace CoinShell;

namespace {

using PurchaseModel::Act;
using PurchaseModel::Fault;
using PurchaseModel::Message;
using PurchaseModel::Model;
using PurchaseModel::PRODUCTS;
using PurchaseModel::Step;

const Sorvani::MiniGame::Coin::GameClient::Settings SETTINGS = {"abc123def456", "CoinScene",
                                                                "https://store.example/app/sorvani"};

// The whole shell on the sim backend, driven as the page and the store would, over a disk and a
// store that survive restarts.
class World {
public:
    // The products go into the shared store state once, before the first engine is built on it.
    // Restarts reuse that state, so they need not fill it again.
    World() {
        for (const auto& id : PRODUCTS) {
            store_->catalogue.push_back({id, id, "a product", "$1.00", "USD", 1, true});
        }
        Start();
    }

    // Runs one step and returns what the page received meanwhile.
    std::vector<TestSupport::Delivery> Run(const Step& step, int confirmedProduct) {
        // Emptied first so that the texts copied at the end of the step are this step's own;
        // otherwise a line from an earlier step could satisfy the model's expected log lines.
        sim_->log.Clear();
        // A restart's fault is not armed here because this engine is about to be destroyed. Start
        // arms it on the new one instead.
        if (step.act != Act::Restart) {
            Arm(step.fault);
        }
        // Set before the action, because the script handler installed by Start reads it whenever a
        // script runs during the frames below.
        refusing_ = step.refused;
        switch (step.act) {
            case Act::Initialize:
                // The identifiers are sent in the order of PRODUCTS, which is the order of the
                // model's catalogue {0, 1, 2}; Diverges compares the listed products in order.
                Page("IapInitialize", R"({"productIds":[")" + PRODUCTS[0] + R"(",")" + PRODUCTS[1] +
                                          R"(",")" + PRODUCTS[2] + R"("]})");
                break;
            case Act::InitializeWithoutGacha:
                Page("IapInitialize",
                     R"({"productIds":[")" + PRODUCTS[1] + R"(",")" + PRODUCTS[2] + R"("]})");
                break;
            case Act::Purchase:
                // The option travels as a bare JSON number but is expected back as text: option 41
                // is sent as "gachaId":41, and the deposit must carry "41". It is sent for the
                // plain product as well.
                Page("IapPurchaseProduct", R"({"productId":")" + PRODUCTS[step.product] + R"(","gachaId":)" +
                                               std::to_string(step.option) + "}");
                break;
            case Act::ConfirmRight:
            case Act::ConfirmWrong:
                // Right and wrong confirmations differ in nothing but the index, which Diverges
                // took from the model before the model moved.
                Page("IapConfirmProduct", PRODUCTS[confirmedProduct]);
                break;
            case Act::Forward:
                Page("IapForwardRemainPurchase", "");
                break;
            case Act::Cancel:
                Page("IapCancelProduct", "");
                break;
            case Act::Save:
                Page("SetSaveData", PurchaseModel::SaveText(step.option));
                break;
            case Act::Load:
                Page("GetSaveData", "");
                break;
            case Act::Delete:
                Page("DeleteSaveData", "");
                break;
            case Act::Deliver:
                // A delivery may come when no purchase is under way. The model then expects no
                // message and no new transaction, so the simulated store must ignore the answer
                // too.
                sim_->store.Answer(Backends::Sim::SimPurchaseOutcome::Delivered());
                break;
            case Act::Decline: {
                // The cast needs the engine's reasons to have the same numbers as the model's
                // Reason, since the model derives the page's code from the index: 5 becomes "305",
                // while 4, the user's cancel, becomes "391". The receipt's text does not matter to
                // the model, just whether there is one.
                sim_->store.Answer(Backends::Sim::SimPurchaseOutcome::Failed(
                    static_cast<Engine::Store::PurchaseFailureReason>(step.reason), "declined",
                    step.receipt ? std::optional<std::string>("receipt") : std::nullopt));
                break;
            }
            case Act::Defer:
                // The model ignores a deferral while the store already waits on a deferred
                // purchase, so the store must not be given a second one here.
                if (!sim_->store.WaitingIsDeferred()) {
                    sim_->store.Answer(Backends::Sim::SimPurchaseOutcome::Deferred());
                }
                break;
            case Act::Restart:
                Start(step.fault);
                break;
            case Act::NewDocument:
                sim_->webViews.Last()->DeliverDocumentStarted();
                break;
            case Act::Crash:
                // The backend tells of the ended process, then of the reloaded page's document.
                sim_->webViews.Last()->DeliverDocumentStarted();
                // This frame keeps the two document starts apart, so the shell meets them one
                // after the other. The model handles a crash as one new document, because taking
                // back the waiting deposit a second time finds nothing left to move.
                sim_->Step();
                sim_->webViews.Last()->DeliverDocumentStarted();
                break;
            case Act::Approve:
                sim_->store.ApproveDeferred();
                break;
            case Act::OpenElsewhere:
                sim_->store.OpenUndelivered(PRODUCTS[step.product]);
                break;
            case Act::PurchaseTwice:
                // Both messages are handed over before the next frame. The second follows the
                // model's rule of next product and next option: product 2 with option 8 is
                // followed by product 0 with option 9.
                for (int i = 0; i < 2; ++i) {
                    Page("IapPurchaseProduct", R"({"productId":")" + PRODUCTS[(step.product + i) % 3] +
                                                   R"(","gachaId":)" + std::to_string(step.option + i) + "}");
                }
                break;
            case Act::InitializeTwice:
                for (int i = 0; i < 2; ++i) {
                    Page("IapInitialize", R"({"productIds":[")" + PRODUCTS[0] + R"(",")" + PRODUCTS[1] +
                                              R"(",")" + PRODUCTS[2] + R"("]})");
                }
                break;
        }
        // The action above mostly just queues work, and this frame lets the shell handle it and
        // answer the page. After a restart it is the second frame of the new engine, since Start
        // has stepped once itself.
        sim_->Step();
        if (refusing_) {
            // The page's answer that a deposit failed comes a frame after the deposit.
            sim_->Step();
        }
        // Cleared after the frames, so that neither the refusal nor a settings fault the step
        // never met leaks into the next step. A failing store initialisation is armed on the
        // store, not on the settings, and the model expects it to wait until a catalogue is asked
        // for.
        refusing_ = false;
        sim_->settings.ClearFailures();
        auto* view = sim_->webViews.Last();
        std::vector<TestSupport::Delivery> received;
        // The view's scripts pile up over the engine's life, and seen_ marks where the last step
        // stopped reading. Without a view the loop does not run.
        for (size_t i = seen_; view && i < view->Scripts().size(); ++i) {
            // A script that failed on the page counts as not received, as the model takes refused
            // deposits out of its answer. Scripts are matched by their text, so two equal ones in
            // the same step are both left out.
            if (refused_.contains(view->Scripts()[i])) {
                continue;
            }
            // Scripts that do not decode as a delivery are passed over, so other scripts given to
            // the view do not disturb the count of messages.
            if (auto d = TestSupport::DecodeDelivery(view->Scripts()[i])) {
                received.push_back(*d);
            }
        }
        refused_.clear();
        // Copied rather than referred to, because the log belongs to an engine that a later
        // restart destroys.
        logTexts_ = sim_->log.Texts();
        seen_ = view ? view->Scripts().size() : 0;
        return received;
    }

    // One object for the World's whole life, so its open transactions and its confirmations run
    // across restarts, as the model's open and confirmed do.
    Backends::Sim::SimStoreState& Store() { return *store_; }
    // Whether a save text is kept under one of the keys for records that failed to read.
    bool Keeps(const std::string& text) {
        // Stored values hold the serialised record, not the page's bare text, so the text is
        // wrapped in the same way before comparing.
        const std::string record = Engine::Json::Serialize(Sorvani::MiniGame::Coin::Game::SaveData{text});
        for (int n = 1; n <= 100; ++n) {
            // The first key has no number and the following ones count from 2:
            // "Config.unreadable", "Config.unreadable.2", "Config.unreadable.3" and so on.
            const std::string key = n == 1 ? "Config.unreadable" : "Config.unreadable." + std::to_string(n);
            const auto held = sim_->settings.GetString(key);
            // The first free key ends the search, which relies on the keys being filled without
            // gaps. Diverges calls this after Run has cleared the armed failures, so a fault of
            // the step cannot spoil this read.
            if (!held) {
                return false;
            }
            if (*held == record) {
                return true;
            }
        }
        return false;
    }
    // The log lines of the latest step.
    const std::vector<std::string>& LogTexts() const { return logTexts_; }

private:
    // A fault given is armed for the new run's first frames.
    void Start(Fault fault = Fault::None) {
        // The old engine must be gone before the new one is made on the same disk and store. The
        // assignment alone would build the new one first, and for a moment two engines would share
        // them.
        sim_.reset();
        sim_ = std::make_unique<Backends::Sim::SimEngine>(disk_, store_);
        seen_ = 0;
        // Armed before any object exists and before the first frame, so that a failure can strike
        // while the shell starts. What is still armed after the next frame in Run is cleared
        // there.
        Arm(fault);
        auto& root = sim_->runtime().CreateObject("Scene");
        auto& webView = root.AddComponent<WebViewClient>();
        webView.Url = "https://game.example/index.html";
        // Set before the purchasing components are added. The first two arguments are the products
        // for which the model's IsGacha holds; a change of their order in PRODUCTS has to be made
        // with both in mind.
        Sorvani::MiniGame::Coin::IapConfig::Configure(PRODUCTS[0], PRODUCTS[1], "com.sorvani.coin.campaign");
        sim_->runtime().CreateObject("IapManager").AddComponent<Sorvani::MiniGame::Coin::IapManager>();
        sim_->runtime().CreateObject("IapHandler").AddComponent<Sorvani::MiniGame::Coin::IapHandler>();
        auto& object = sim_->runtime().CreateObject("GameClient");
        // The object stays inactive while its client is given the web view and the settings, so
        // both are in place when it is activated.
        object.SetActive(false);
        auto& client = object.AddComponent<Sorvani::MiniGame::Coin::GameClient>();
        client.webViewClient = &webView;
        client.Configure(SETTINGS);
        object.SetActive(true);
        sim_->Step();
        auto* view = sim_->webViews.Last();
        // Whatever the page is given during the starting frame is skipped here, so it does not
        // show up as an answer to a step. The model expects no message from a restart.
        seen_ = view ? view->Scripts().size() : 0;
        // While a step is refused, every script the page is given fails there.
        sim_->webViews.scriptRuns = [this](const std::string& script) {
            // The handler is installed anew on every engine, after its starting frame. It holds a
            // pointer to this World, so it sees refusing_ as it stands at the moment a script
            // runs, not as it was at installation.
            if (refusing_) {
                refused_.insert(script);
            }
            return !refusing_;
        };
    }
    // Each case arms one failure of the next operation of its kind. Needs an engine in place, so
    // Start calls it after making the new one.
    void Arm(Fault fault) {
        switch (fault) {
            case Fault::None:
                break;
            case Fault::Read:
                sim_->settings.FailNextRead();
                break;
            case Fault::Write:
                sim_->settings.FailNextWrite();
                break;
            case Fault::Flush:
                sim_->settings.FailNextFlush();
                break;
            case Fault::StoreInit:
                // The reason must stay the one named in the model's INITIALIZE_FAILED text, which
                // the page's message is compared with word for word.
                sim_->store.FailNextInitialize(
                    Engine::Store::InitializationFailureReason::PurchasingUnavailable);
                break;
        }
    }
    // Wraps the pair in the envelope the bridge decodes, so the shell is entered by the page's own
    // route. There must be a web view, as the result of Last is used without a check.
    void Page(const std::string& key, const std::string& value) {
        sim_->webViews.Last()->DeliverMessage(Sorvani::MiniGame::Coin::EnvelopeCodec::Encode(key, value));
    }

    // Shared with each engine in turn: destroying one leaves both objects alive for the next,
    // which is what makes a restart different from a fresh World.
    std::shared_ptr<Backends::Sim::SimDisk> disk_ = std::make_shared<Backends::Sim::SimDisk>();
    std::shared_ptr<Backends::Sim::SimStoreState> store_ = std::make_shared<Backends::Sim::SimStoreState>();
    std::unique_ptr<Backends::Sim::SimEngine> sim_;
    // Index of the first script of the current engine's view not yet looked at. It starts over
    // with each engine.
    size_t seen_ = 0;
    bool refusing_ = false;
    // Texts of the scripts that failed during the current step, emptied once the step's messages
    // are read.
    std::set<std::string> refused_;
    std::vector<std::string> logTexts_;
};

// Runs the steps on a fresh shell and the model side by side; the first difference, or nothing.
std::optional<std::string> Diverges(const std::vector<Step>& steps) {
    // Both sides start from nothing on every call, so a sequence can be replayed at will and calls
    // do not affect each other. Shrink depends on this.
    World world;
    Model model;
    // The model's transactions by the store's identifiers, bound at their first deposit.
    std::map<int, std::string> ids;
    for (size_t n = 0; n < steps.size(); ++n) {
        const Step& step = steps[n];
        // Resolved before the model moves: a right confirmation names the deposit that waits now.
        const int confirmedProduct = model.ConfirmedProduct(step);
        // The model moves first, so everything asked of it below is its state after the step. A
        // deposited transaction can still be found then, because just a confirmation removes one
        // and confirmations send no message.
        const std::vector<Message> expected = model.Apply(step);
        const auto received = world.Run(step, confirmedProduct);
        std::ostringstream at;
        at << "step " << n + 1 << " (" << PurchaseModel::Describe(step) << "): ";
        // Counts are compared first, which lets the loop below use the same index on both lists.
        if (received.size() != expected.size()) {
            std::ostringstream got;
            for (const auto& r : received) {
                got << " " << r.key << "=" << r.value;
            }
            return at.str() + "the page received " + std::to_string(received.size()) +
                   " messages, the model " + std::to_string(expected.size()) + ":" + got.str();
        }
        for (size_t i = 0; i < expected.size(); ++i) {
            const Message& want = expected[i];
            const TestSupport::Delivery& got = received[i];
            // Order counts as well as content: the messages must arrive in the model's order
            // within a step.
            if (got.key != want.key) {
                return at.str() + "received " + got.key + " " + got.value + ", the model " + want.key + " " +
                       want.value;
            }
            // The model gives no text for a catalogue, only its product indexes, so the listed
            // identifiers are compared. The first answered request of a run settles them: after
            // InitializeWithoutGacha, an Initialize in the same run still expects products 1 and
            // 2.
            if (want.key == "IapInitializeFinished") {
                std::vector<std::string> listed;
                const boost::json::value finished = boost::json::parse(got.value);
                for (const auto& info : finished.at("productInfos").as_array()) {
                    listed.emplace_back(info.at("productId").as_string());
                }
                std::vector<std::string> catalogue;
                for (int product : want.catalogue) {
                    catalogue.push_back(PRODUCTS[product]);
                }
                if (listed != catalogue) {
                    return at.str() + "the catalogue " + got.value + " is not the one asked for";
                }
                continue;
            }
            // Everything but a deposit is compared as plain text. For a loaded save anyOption
            // waives this: after a failed flush and a restart, the disk may hold the old save or
            // the new one.
            if (want.key != "IapDepositItem") {
                if (got.value != want.value && !want.anyOption) {
                    return at.str() + got.key + " " + got.value + ", the model " + want.value;
                }
                continue;
            }
            // A value that is not JSON, or a field missing or of another type, throws out of
            // Diverges, and the test framework reports the exception as a failure.
            boost::json::object deposit = boost::json::parse(got.value).as_object();
            const std::string transaction(deposit.at("transactionID").as_string());
            const auto* open = model.Find(want.transaction);
            if (!open) {
                return at.str() + "the model deposits a transaction it does not hold open";
            }
            if (deposit.at("productId").as_string() != PRODUCTS[open->product]) {
                return at.str() + "deposit of " + std::string(deposit.at("productId").as_string()) +
                       ", the model " + PRODUCTS[open->product];
            }
            // The model numbers transactions 0, 1, 2 while the store gives them identifiers of its
            // own. The first deposit ties the two together, and each later deposit of that
            // transaction, even after a restart, must name the same identifier.
            auto bound = ids.find(want.transaction);
            if (bound == ids.end()) {
                // The map is keyed by the model's number, so finding an identifier already in use
                // takes a walk through it. This keeps two of the model's transactions from being
                // tied to one of the store's.
                for (const auto& [k, id] : ids) {
                    if (id == transaction) {
                        return at.str() + "a new purchase was deposited with the earlier transaction " + id;
                    }
                }
                ids[want.transaction] = transaction;
            } else if (bound->second != transaction) {
                return at.str() + "deposit of transaction " + transaction + ", the model " + bound->second;
            }
            // The receipt is the store's, passed through unchanged.
            const auto paid = std::find_if(
                world.Store().open.begin(), world.Store().open.end(),
                [&](const Backends::Sim::SimTransaction& t) { return t.transactionID == transaction; });
            // A deposited transaction must still be open in the store, as it is closed just by the
            // confirmation that comes later.
            if (paid == world.Store().open.end() || deposit.at("receipt").as_string() != paid->receipt) {
                return at.str() + "deposit of " + transaction + " with a receipt that is not the store's";
            }
            const auto& option = deposit.at("option");
            // A null option is kept apart from an empty text. Product 2 bought with option 9 is
            // deposited with "9", but if it is forwarded after a restart the model expects null,
            // because a forwarded plain product carries no option.
            const std::optional<std::string> gotOption =
                option.is_null() ? std::nullopt : std::optional(std::string(option.as_string()));
            if (gotOption != want.option && !want.anyOption) {
                return at.str() + "deposit of " + transaction + " with option " + gotOption.value_or("null") +
                       ", the model " + want.option.value_or("null");
            }
        }
        // The list grows during a run and is emptied by a restart, so a kept save is looked for
        // again after every later step of its run.
        for (const auto& kept : model.mustBeKept) {
            if (!world.Keeps(kept)) {
                return at.str() + "the save " + kept + " that failed to read was written over unkept";
            }
        }
        // Just the presence of the expected lines is required; other lines in the log are ignored.
        for (const auto& line : model.lines) {
            if (std::find(world.LogTexts().begin(), world.LogTexts().end(), line) == world.LogTexts().end()) {
                return at.str() + "the log lacks the line " + line;
            }
        }
        // The store's side: exactly the model's open transactions, and only confirmed ones closed.
        std::set<std::string> storeOpen;
        for (const auto& t : world.Store().open) {
            storeOpen.insert(t.transactionID);
        }
        // A transaction that was never deposited has no identifier here, such as one opened
        // elsewhere and not yet forwarded. It cannot be looked up by name and is covered by the
        // count below instead.
        for (const auto& t : model.open) {
            if (auto bound = ids.find(t.id); bound != ids.end() && !storeOpen.contains(bound->second)) {
                return at.str() + "transaction " + bound->second +
                       " is closed in the store; the page did not "
                       "confirm it";
            }
        }
        if (storeOpen.size() != model.open.size()) {
            return at.str() + "the store holds " + std::to_string(storeOpen.size()) +
                   " open transactions, the model " + std::to_string(model.open.size());
        }
        // The store's confirmations cover the whole sequence, so they are checked from the start
        // after each step. Each must have closed a transaction, and no identifier may occur twice;
        // the number must then equal the model's confirmed set, which also outlives restarts.
        std::set<std::string> closed;
        for (const auto& c : world.Store().confirmations) {
            if (!c.closed || !closed.insert(c.transactionID).second) {
                return at.str() + "the store was asked to confirm " + c.transactionID + " that was not open";
            }
        }
        if (closed.size() != model.confirmed.size()) {
            return at.str() + "the store confirmed " + std::to_string(closed.size()) +
                   " transactions, the model " + std::to_string(model.confirmed.size());
        }
    }
    return std::nullopt;
}

// A random conversation: the steps a page and a store take, with faults, restarts and new documents
// among them. Single steps are mixed with short runs that leave transactions open beside each other
// (a deferral the page stops waiting for, then another purchase; a restart whose catalogue leaves a
// held product out; a deposit left unconfirmed), so that open transactions pile up and are forwarded
// while several are held.
std::vector<Step> RandomSteps(std::mt19937& random, size_t length) {
    std::vector<Step> steps;
    // Initialize, InitializeWithoutGacha, Purchase, ConfirmRight, ConfirmWrong, Forward, Cancel, Save,
    // Delete, Deliver, Decline, Defer, Restart, NewDocument, Crash, Approve, InitializeTwice, Load,
    // PurchaseTwice, OpenElsewhere.
    std::discrete_distribution<int> acts({3, 1, 9, 3, 1, 4, 2, 2, 1, 7, 1, 2, 3, 3, 1, 2, 1, 2, 2, 1});
    // The indexes are the case numbers of the switch below, which are not in order there. The
    // weights add up to 23, so a single step is chosen 8 times in 23 and the save that fails to
    // read once in 23.
    std::discrete_distribution<int> runs({8, 4, 4, 4, 1, 2});
    std::uniform_int_distribution<int> product(0, 2);
    std::uniform_int_distribution<int> option(1, 99);
    std::uniform_int_distribution<int> reason(0, PurchaseModel::REASONS - 1);
    // The indexes are cast to Fault, so 12 in 15 steps have none, and a read, write or flush
    // failure has 1 in 15 each. StoreInit is out of reach here and is set by hand after a restart.
    std::discrete_distribution<int> fault({12, 1, 1, 1});
    std::discrete_distribution<int> refused({11, 1});
    // Fills every field whatever the act, as an act ignores those it does not use. The draws are
    // made in a fixed order, so a generator with the same seed gives the same steps.
    auto add = [&](Act act, std::optional<int> of = std::nullopt) {
        Step step;
        step.act = act;
        // The argument is evaluated even when a product is given, so a draw is used up either way.
        step.product = of.value_or(product(random));
        step.option = option(random);
        step.reason = reason(random);
        step.receipt = random() % 2 == 0;
        step.fault = static_cast<Fault>(fault(random));
        step.refused = refused(random) == 1;
        if (act == Act::PurchaseTwice) {
            // Which of the two would meet a settings fault is not the point of this step.
            step.fault = Fault::None;
        }
        steps.push_back(step);
    };
    // Most conversations begin as a page does, with its catalogue.
    if (random() % 10 != 0) {
        add(Act::Initialize);
    }
    while (steps.size() < length) {
        switch (runs(random)) {
            case 0:
                add(static_cast<Act>(acts(random)));
                break;
            case 1: {
                // Half of them buy the deferred product again and see its approval come first.
                const int deferred = product(random);
                const bool again = random() % 2 == 0;
                add(Act::Purchase, deferred);
                add(Act::Defer);
                // Either way the page stops waiting while the deferral stays with the store, which
                // leaves the page free to start another purchase.
                add(random() % 2 == 0 ? Act::Cancel : Act::NewDocument);
                add(Act::Purchase, again ? std::optional(deferred) : std::nullopt);
                // Bought again, the product's earlier deferral is approved while the new purchase
                // is still being worked on, and must not be taken for its answer. Otherwise the
                // other purchase is delivered first and the approval then adds a second open
                // transaction beside it.
                add(again ? Act::Approve : Act::Deliver);
                // The store may then fail the purchase, handing back the open transaction just approved.
                add(again ? (random() % 2 == 0 ? Act::Deliver : Act::Decline) : Act::Approve);
                // What a page does next, now and then: takes what is held, in turn.
                if (random() % 2 == 0) {
                    add(Act::Forward);
                    add(Act::ConfirmRight);
                    add(Act::Purchase);
                }
                break;
            }
            case 2:
                add(Act::Restart);
                // Now and then the new run's store cannot initialise at first.
                if (random() % 4 == 0) {
                    // Overwrites the fault drawn for the restart; no other place in the generator
                    // uses this one.
                    steps.back().fault = Fault::StoreInit;
                }
                add(random() % 2 == 0 ? Act::InitializeWithoutGacha : Act::InitializeTwice);
                // Product 1 or 2, since InitializeWithoutGacha leaves product 0 out and would have
                // it answered with "202". An open transaction of product 0 is then not held, so it
                // does not block this purchase, and the delivery leaves two open.
                add(Act::Purchase, 1 + static_cast<int>(random() % 2));
                add(Act::Deliver);
                break;
            case 4:
                // A save that fails to read, answered as none, and the page's fresh start written.
                add(Act::Save);
                add(Act::Load);
                // The drawn fault is replaced, since the run needs this read to fail. With saves 5
                // and then 6, the page is answered "(null)" in between, and the model then demands
                // that {"coins":5} be kept when {"coins":6} is written.
                steps.back().fault = Fault::Read;
                add(Act::Save);
                add(Act::Load);
                break;
            case 5: {
                // A transaction the store did not deliver, handed back with a failed purchase of its
                // product (or the first of two purchases in one frame), then the page takes it.
                const int elsewhere = product(random);
                add(Act::OpenElsewhere, elsewhere);
                add(random() % 2 == 0 ? Act::Purchase : Act::PurchaseTwice, elsewhere);
                add(Act::Decline);
                // Forced, because the run is about the transaction being handed back. The model
                // does not hold one the store has not delivered yet; it joins the held ones at the
                // first catalogue request answered after a restart.
                steps.back().receipt = true;
                add(Act::Purchase);
                add(Act::Forward);
                add(Act::ConfirmRight);
                break;
            }
            case 3:
                add(Act::Purchase);
                add(Act::Deliver);
                // The nested choice gives each of the three a third. A crash or new document moves
                // the unconfirmed deposit to the held ones at once, while after a restart it is
                // held again when a catalogue containing its product is answered.
                add(random() % 3 == 0 ? Act::Crash : random() % 2 == 0 ? Act::NewDocument : Act::Restart);
                break;
        }
    }
    // A run adds several steps at once and may go past the length, so the surplus is cut off,
    // possibly in the middle of a run.
    steps.resize(length);
    return steps;
}

// The shortest sequence found by dropping steps that the failure does not need.
std::vector<Step> Shrink(std::vector<Step> steps) {
    // Expects steps that diverge and keeps them so. Passes repeat until one drops no step, because
    // dropping a later step can make an earlier one needless.
    bool shorter = true;
    while (shorter) {
        shorter = false;
        for (size_t i = 0; i < steps.size(); ++i) {
            std::vector<Step> without = steps;
            without.erase(without.begin() + static_cast<std::ptrdiff_t>(i));
            // Any difference is enough, not necessarily the one first found. The shrunk sequence
            // may therefore fail in another way, and the caller runs it again to report its own
            // difference.
            if (Diverges(without)) {
                steps = std::move(without);
                shorter = true;
                // The next step has moved into this place and must be tried too. At index 0 the
                // unsigned value wraps around, and the loop's increment brings it back to 0.
                --i;
            }
        }
        // A fault the failure does not need is dropped too, for a clearer account.
        for (auto& step : steps) {
            if (step.fault != Fault::None) {
                // The fault is taken out in place and put back if the sequence then matches the
                // model, so the steps still diverge after every try.
                Step kept = step;
                step.fault = Fault::None;
                if (!Diverges(steps)) {
                    step = kept;
                }
            }
        }
    }
    return steps;
}

// Text that is not a number gives 0. No sequence is run then, and the checks on reach at the end
// of the test fail.
size_t SequenceCount() {
    const char* asked = std::getenv("COIN_MODEL_SEQUENCES");
    return asked ? std::strtoul(asked, nullptr, 10) : 10000;
}

// Each sequence has a seed of its own, so it can be replayed without those before it. With the
// default first seed of 1, the sequence at n = 37 has seed 38, and COIN_MODEL_SEED=38 with
// COIN_MODEL_SEQUENCES=1 runs it alone.
TEST(PurchaseModel, RandomConversationsMatchTheModel) {
    const size_t sequences = SequenceCount();
    const char* seedText = std::getenv("COIN_MODEL_SEED");
    const unsigned firstSeed = seedText ? static_cast<unsigned>(std::strtoul(seedText, nullptr, 10)) : 1;
    std::uniform_int_distribution<size_t> length(1, 40);
    size_t steps = 0;
    // How far the sequences reach: the most open transactions at once, and forwards made while
    // several were held.
    size_t reachedTwo = 0;
    size_t reachedThree = 0;
    size_t forwardedAmongSeveral = 0;
    for (size_t n = 0; n < sequences; ++n) {
        const unsigned seed = firstSeed + static_cast<unsigned>(n);
        std::mt19937 random(seed);
        // The length comes from the same generator as the steps, so the seed alone settles the
        // whole sequence.
        const auto sequence = RandomSteps(random, length(random));
        steps += sequence.size();
        {
            // A model run without the shell, just to measure how far the sequence goes. It is
            // separate from the one in Diverges, which reports nothing but a difference.
            Model reach;
            size_t most = 0;
            bool forwardAmongSeveral = false;
            for (const auto& step : sequence) {
                // Looked at before the step is applied, as the question is how many were held when
                // the page asked. The request counts even if the model refuses it.
                if (step.act == Act::Forward && reach.remains.size() >= 2) {
                    forwardAmongSeveral = true;
                }
                reach.Apply(step);
                most = std::max(most, reach.open.size());
            }
            // A true adds 1, so a sequence that reaches three counts under two as well. The peak
            // is what matters, even if the transactions are confirmed later. At the end a fifth
            // must reach two: 2000 of the default 10000.
            reachedTwo += most >= 2;
            reachedThree += most >= 3;
            forwardedAmongSeveral += forwardAmongSeveral;
        }
        // FAIL leaves the test, so the first diverging seed is shrunk and reported and the
        // remaining ones are not tried.
        if (auto failure = Diverges(sequence)) {
            const auto shortest = Shrink(sequence);
            std::ostringstream account;
            account << "seed " << seed << " (COIN_MODEL_SEED=" << seed
                    << " COIN_MODEL_SEQUENCES=1): " << *failure << "\nshortest sequence (" << shortest.size()
                    << " steps):";
            for (const auto& step : shortest) {
                account << "\n  " << PurchaseModel::Describe(step);
            }
            // The message above belongs to the full sequence; this one is the difference of the
            // shrunk one, whose step numbers fit the list just printed.
            account << "\n" << Diverges(shortest).value_or("");
            FAIL() << account.str();
        }
    }
    RecordProperty("sequences", static_cast<int>(sequences));
    RecordProperty("steps", static_cast<int>(steps));
    RecordProperty("reached_two_open", static_cast<int>(reachedTwo));
    RecordProperty("reached_three_open", static_cast<int>(reachedThree));
    RecordProperty("forwarded_among_several", static_cast<int>(forwardedAmongSeveral));
    std::printf(
        "%zu sequences: %zu reach two open transactions, %zu three; %zu forward while several "
        "are held\n",
        sequences, reachedTwo, reachedThree, forwardedAmongSeveral);
    // The generator must keep building queues, or the model stops judging them.
    EXPECT_GE(reachedTwo * 5, sequences);
    // Reached only when no sequence diverged. Both need at least one such sequence among those
    // run, so a small count may miss them although every conversation matched.
    EXPECT_GT(reachedThree, 0u);
    EXPECT_GT(forwardedAmongSeveral, 0u);
}

// The conversations, shrunk, in which the model found the shell's faults, and one that the random
// sequences reach too seldom: each runs as a row.
TEST(PurchaseModel, TheConversationsOfTheFaultsFound) {
    using A = Act;
    // Names the product of the waiting deposit. When none waits it falls back to product 0, as in
    // the row that confirms a held product 1 never forwarded: the confirmation matches nothing and
    // the transaction stays open.
    const Step confirm{A::ConfirmRight};
    // A step reads act, product, option, reason, receipt, fault, refused. The rows hold no
    // answers, as the model supplies them. In "several open transactions" the first restart's
    // catalogue omits product 0, so product 1 can be bought beside it. The last Initialize holds
    // both, oldest first: the purchase of product 2 is answered with product 0, which is forwarded
    // with "5" and confirmed, then with product 1, forwarded with "7" and confirmed, and the last
    // purchase goes through in silence.
    const std::vector<std::pair<const char*, std::vector<Step>>> rows = {
        {"a cancel before the store answers",
         {{A::Initialize}, {A::Purchase, 0, 41}, {A::Cancel}, {A::Purchase, 1, 42}, {A::Deliver}}},
        {"a failed option write",
         {{A::Initialize}, {A::Purchase, 1, 62, 0, false, Fault::Write}, {A::Deliver}}},
        {"a confirm of another product",
         {{A::Initialize},
          {A::Purchase, 1, 62},
          {A::ConfirmWrong, 2},
          {A::Deliver},
          {A::Cancel},
          {A::Forward}}},
        {"a failed save before the confirm",
         {{A::Save, 0, 0, 0, false, Fault::Flush},
          {A::Initialize},
          {A::Purchase, 2, 1},
          {A::Deliver},
          confirm}},
        {"a failure with a receipt of no open transaction",
         {{A::Initialize}, {A::Purchase, 2, 1}, {A::Decline, 0, 0, 5, true}, {A::Forward}}},
        {"a confirm of a held transaction never forwarded",
         {{A::Initialize}, {A::Purchase, 1, 3}, {A::Deliver}, {A::Restart}, {A::Initialize}, confirm}},
        {"a confirmed transaction and the next purchase declined",
         {{A::Initialize},
          {A::Purchase, 0, 1},
          {A::Deliver},
          confirm,
          {A::Purchase, 0, 2},
          {A::Decline, 0, 0, 6, true},
          {A::Forward}}},
        {"several open transactions",
         {{A::Initialize},
          {A::Purchase, 0, 5},
          {A::Deliver},
          {A::Restart},
          {A::InitializeWithoutGacha},
          {A::Purchase, 1, 7},
          {A::Deliver},
          {A::Restart},
          {A::Initialize},
          {A::Purchase, 2, 9},
          {A::Forward},
          confirm,
          {A::Purchase, 2, 9},
          {A::Forward},
          confirm,
          {A::Purchase, 2, 9}}},
        {"a reload between deposit and confirm",
         {{A::Initialize},
          {A::Purchase, 0, 3},
          {A::Deliver},
          {A::NewDocument},
          {A::Purchase, 0, 4},
          {A::Forward},
          confirm,
          {A::Purchase, 0, 5},
          {A::Deliver},
          confirm}},
        {"a crash of the page between deposit and confirm",
         {{A::Initialize},
          {A::Purchase, 1, 3},
          {A::Deliver},
          {A::Crash},
          {A::Purchase, 0, 4},
          {A::Forward},
          confirm}},
        {"a deposit the page refused",
         {{A::Initialize},
          {A::Purchase, 2, 1},
          {A::Deliver, 0, 0, 0, false, Fault::None, true},
          {A::Purchase, 1, 2},
          {A::Forward},
          confirm}},
        {"a reload while the store still answers",
         {{A::Initialize},
          {A::Purchase, 0, 6},
          {A::NewDocument},
          {A::Purchase, 1, 7},
          {A::Deliver},
          {A::Purchase, 1, 7},
          {A::Forward},
          confirm}},
        {"a deferred purchase cancelled, another bought, then the deferred one approved",
         {{A::Initialize},
          {A::Purchase, 0, 1},
          {A::Defer},
          {A::Cancel},
          {A::Purchase, 1, 2},
          {A::Deliver},
          confirm,
          {A::Approve},
          {A::Purchase, 2, 3},
          {A::Forward},
          confirm}},
        {"a deferred purchase approved after a restart",
         {{A::Initialize},
          {A::Purchase, 0, 11},
          {A::Defer},
          {A::Restart},
          {A::Initialize},
          {A::Approve},
          {A::Purchase, 0, 12},
          {A::Forward},
          confirm}},
        {"the approval of a deferral while its product is bought again",
         {{A::Initialize},
          {A::Purchase, 0, 1},
          {A::Defer},
          {A::NewDocument},
          {A::Purchase, 0, 9},
          {A::Approve},
          {A::Deliver},
          confirm,
          {A::Purchase, 0, 3},
          {A::Forward},
          confirm}},
        {"two catalogue requests in one frame after a restart",
         {{A::Initialize},
          {A::Purchase, 1, 32},
          {A::Deliver},
          {A::Restart},
          {A::InitializeTwice},
          {A::Forward},
          confirm,
          {A::Purchase, 1, 7},
          {A::Deliver}}},
        {"a failure that hands back a transaction held already",
         {{A::Initialize},
          {A::Purchase, 0, 1},
          {A::Defer},
          {A::Cancel},
          {A::Purchase, 0, 2},
          {A::Approve},
          {A::Decline, 0, 0, 5, true},
          {A::Forward},
          confirm,
          {A::Purchase, 0, 3}}},
        {"a confirm while another deposit's option is held in memory alone",
         {{A::Initialize},
          {A::Purchase, 1, 33},
          {A::Defer, 0, 0, 0, false, Fault::Write},
          {A::NewDocument},
          {A::Purchase, 0, 18},
          {A::Deliver},
          {A::Approve},
          confirm,
          {A::Forward}}},
        {"a delivery whose option failed to write, then another product bought in the next run",
         {{A::Initialize},
          {A::Purchase, 0, 83},
          {A::Deliver, 0, 0, 0, false, Fault::Write},
          {A::Restart},
          {A::InitializeWithoutGacha},
          {A::Purchase, 1, 64},
          {A::Restart},
          {A::Initialize},
          {A::Forward}}},
        {"a deferral whose option failed to write, then another product bought",
         {{A::Initialize},
          {A::Purchase, 0, 36},
          {A::Defer, 0, 0, 0, false, Fault::Write},
          {A::NewDocument},
          {A::Purchase, 1, 22},
          {A::Approve},
          {A::Restart},
          {A::Initialize},
          {A::Forward}}},
        {"a deferral whose option failed to write, then the same product bought as the retry fails",
         {{A::Initialize},
          {A::Purchase, 0, 77},
          {A::Defer, 0, 0, 0, false, Fault::Write},
          {A::NewDocument},
          {A::Purchase, 0, 7, 0, false, Fault::Write},
          {A::Approve},
          {A::Restart},
          {A::Initialize},
          {A::Forward}}},
        {"two purchase requests in one frame, with a remain purchase held and without",
         {{A::Initialize},
          {A::PurchaseTwice, 0, 4},
          {A::Deliver},
          {A::Cancel},
          {A::PurchaseTwice, 1, 8},
          {A::Forward},
          confirm,
          {A::PurchaseTwice, 2, 9},
          {A::Deliver},
          confirm}},
        {"a failure that hands back a transaction the store never delivered in this run",
         {{A::Initialize},
          {A::OpenElsewhere, 2},
          {A::Purchase, 2, 1},
          {A::Decline, 0, 0, 1, true},
          {A::Purchase, 2, 2},
          {A::Restart},
          {A::Initialize},
          {A::Purchase, 1, 3},
          {A::Forward},
          confirm}},
        {"the store's first initialisation after a restart fails",
         {{A::Initialize},
          {A::Purchase, 1, 5},
          {A::Deliver},
          {A::Restart, 0, 0, 0, false, Fault::StoreInit},
          {A::Initialize},
          {A::Purchase, 1, 6},
          {A::Initialize},
          {A::Purchase, 1, 6},
          {A::Forward},
          confirm}},
        {"the settings fail in the first frames after a restart",
         {{A::Initialize},
          {A::Purchase, 0, 5},
          {A::Deliver},
          {A::Restart, 0, 0, 0, false, Fault::Write},
          {A::Initialize},
          {A::Forward},
          confirm,
          {A::Restart, 0, 0, 0, false, Fault::Read},
          {A::Load},
          {A::Restart, 0, 0, 0, false, Fault::Flush},
          {A::Save, 0, 3},
          {A::Initialize},
          {A::Purchase, 1, 6},
          {A::Deliver},
          confirm}},
        {"a transaction paid elsewhere confirmed before one whose option failed to write",
         {{A::Initialize},
          {A::OpenElsewhere, 1},
          {A::Purchase, 1, 43},
          {A::Deliver, 0, 0, 0, false, Fault::Write},
          {A::Restart},
          {A::Initialize},
          {A::Forward},
          confirm,
          {A::Forward}}},
        {"an approval after the store's initialisation failed",
         {{A::Initialize},
          {A::Purchase, 1, 21},
          {A::Defer},
          {A::Restart, 0, 0, 0, false, Fault::StoreInit},
          {A::InitializeWithoutGacha},
          {A::Approve},
          {A::Forward},
          {A::InitializeWithoutGacha},
          {A::Forward},
          confirm}},
        {"a confirmation keeps the option held in memory for another transaction",
         {{A::Initialize},
          {A::Purchase, 0, 51},
          {A::Defer},
          {A::NewDocument},
          {A::Purchase, 0, 75},
          {A::Deliver},
          {A::Approve},
          confirm,
          {A::Forward, 0, 0, 0, false, Fault::Read}}},
        {"a save written over after its read failed",
         {{A::Save, 0, 5}, {A::Load, 0, 0, 0, false, Fault::Read}, {A::Save, 0, 6}, {A::Load}}},
    };
    for (const auto& [name, steps] : rows) {
        // A failed expectation does not stop the loop, so every row is tried and the name tells
        // which failed. In the row where a product is bought again as the retry fails, option 77
        // was stored at the purchase, so the model demands exactly "77" after the restart despite
        // the two failed writes.
        EXPECT_EQ(Diverges(steps), std::nullopt) << name;
    }
}

// The model itself: a known conversation gives the documented answers.
TEST(PurchaseModel, TheModelAnswersAsTheGuideSays) {
    Model model;
    // Each call applies the step to the same model, so the expectations below form one
    // conversation and their order matters. A message without a value shows its key alone; the
    // transaction and option of a deposit are not shown.
    auto keys = [&](const Step& step) {
        std::string out;
        for (const auto& m : model.Apply(step)) {
            out += (out.empty() ? "" : ",") + m.key + (m.value.empty() ? "" : "=" + m.value);
        }
        return out;
    };
    EXPECT_EQ(keys({Act::Purchase, 0, 5}), "IapStartPurchseFailed=201");
    EXPECT_EQ(keys({Act::InitializeWithoutGacha}), "IapInitializeFinished");
    // Product 0 is the one the catalogue left out, hence "202" for a product not offered, against
    // "201" for a request at the wrong moment.
    EXPECT_EQ(keys({Act::Purchase, 0, 5}), "IapStartPurchseFailed=202");
    // An accepted purchase tells the page nothing until the store answers; the next request finds
    // it still in flight.
    EXPECT_EQ(keys({Act::Purchase, 1, 5}), "");
    EXPECT_EQ(keys({Act::Purchase, 1, 6}), "IapStartPurchseFailed=201");
    EXPECT_EQ(keys({Act::Deliver}), "IapDepositItem");
    // The failed flush is remembered. The confirmation that follows therefore closes nothing, and
    // moves the deposit to the held transactions.
    EXPECT_EQ(keys({Act::Save, 0, 0, 0, false, Fault::Flush}), "");
    EXPECT_EQ(keys({Act::ConfirmRight}), "");
    EXPECT_TRUE(model.confirmed.empty());
    // Product 2 is asked for, but the answer names product 1, whose unconfirmed transaction must
    // be dealt with first.
    EXPECT_EQ(keys({Act::Purchase, 2, 1}), "IapFoundRemainProduct=" + PRODUCTS[1]);
    // Also forgets the failed save, without which the right confirmation below would be turned
    // down again.
    EXPECT_EQ(keys({Act::Restart}), "");
    EXPECT_EQ(keys({Act::Initialize}), "IapInitializeFinished");
    EXPECT_EQ(keys({Act::Forward}), "IapDepositItem");
    EXPECT_EQ(keys({Act::Forward}), "IapForwardRemainPurchaseFailed=402");
    // With product 0 in the step and product 1 awaited, the confirmation names product 0 and
    // changes nothing, so the forwarded deposit still waits for the next line.
    EXPECT_EQ(keys({Act::ConfirmWrong}), "");
    EXPECT_EQ(keys({Act::ConfirmRight}), "");
    // Transactions are numbered from 0, and the same one has lasted from its purchase through the
    // refused confirmation and the restart.
    EXPECT_EQ(model.confirmed, std::set<int>{0});
    EXPECT_EQ(keys({Act::Forward}), "IapForwardRemainPurchaseFailed=401");
}

}  // namespace
