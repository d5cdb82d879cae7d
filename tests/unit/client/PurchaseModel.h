#pragma once

#include <algorithm>
#include <deque>
#include <optional>
#include <set>
#include <string>
#include <vector>

// A reference model of the purchase conversation as the page bridge's guide describes it: what the
// page is told for each thing the page, the store or a fault does. It is a plain state machine over
// its own records and knows nothing of the shell's classes.
namespace PurchaseModel {

// The products the model buys: two gacha products (which carry an option) and a plain one.
inline const std::vector<std::string> PRODUCTS = {"com.sorvani.coin.gacha", "com.sorvani.coin.gacha10",
                                                  "com.sorvani.coin.pack"};
inline bool IsGacha(int product) {
    return product < 2;
}

enum class Act {
    Initialize,              // the whole catalogue
    InitializeWithoutGacha,  // the catalogue without the first gacha product
    Purchase,
    ConfirmRight,  // the product of the deposit that waits, or any when none waits
    ConfirmWrong,  // another product than that
    Forward,
    Cancel,
    Save,
    Delete,
    Deliver,  // the store's answers to the purchase it is working on
    Decline,  // each failure reason, by its index
    Defer,
    Restart,
    NewDocument,      // a reload or a navigation: the page's document is replaced
    Crash,            // the web process ends and the page is reloaded
    Approve,          // the store approves its oldest deferred purchase (of any run)
    InitializeTwice,  // two catalogue requests in one frame
    Load,             // the page asks for its save
    PurchaseTwice,    // two purchase requests in one frame: this product, then the next with the next option
    OpenElsewhere,    // the store opens a transaction of the product that it does not deliver in this run
};

// A failure of the stored settings armed for one step only (for a restart, for the new run's first
// frames), or the store's next initialisation failing (armed with a restart, for the new run).
enum class Fault { None, Read, Write, Flush, StoreInit };

// What the page is told when the store cannot initialise.
inline const std::string INITIALIZE_FAILED =
    "[IapManager] Billing failed to initialize. Reason: PurchasingUnavailable.";

enum class Reason {
    PurchasingUnavailable,
    ExistingPurchasePending,
    ProductUnavailable,
    SignatureInvalid,
    UserCancelled,
    PaymentDeclined,
    DuplicateTransaction,
    Unknown
};
inline constexpr int REASONS = 8;

struct Step {
    Act act = Act::Initialize;
    int product = 0;
    int option = 0;
    int reason = 0;
    bool receipt = false;  // a failure asks the store to hand back an open transaction
    Fault fault = Fault::None;
    bool refused = false;  // the page refuses (or fails) every delivery of this step
};

// One message the page is to receive. A deposit names the model's transaction and its option.
struct Message {
    std::string key;
    std::string value;
    int transaction = -1;
    std::optional<std::string> option;
    // The option could not be stored and a restart came between: any option is what the guide allows.
    bool anyOption = false;
    // A catalogue: the products it lists, in order.
    std::vector<int> catalogue = {};
    friend bool operator==(const Message&, const Message&) = default;
};

// The save text the page writes with a Save step.
inline std::string SaveText(int option) {
    return R"({"coins":)" + std::to_string(option) + "}";
}

inline std::string CodeOf(int reason) {
    // A cancel in the store's dialog is 391; every other reason is 300 plus its value.
    return reason == static_cast<int>(Reason::UserCancelled) ? "391" : std::to_string(300 + reason);
}

// The conversation's state: the store's side survives a restart, the shell's does not.
class Model {
public:
    struct Transaction {
        int id;
        int product;
        std::string option;
        int run;  // the run in which the page bought it
        // The stored settings failed both when it was bought and when it was delivered, and no
        // write of the page's save worked since: its option may exist only in that run's memory.
        bool optionAtRisk = false;
        // Paid outside this shell: no option was given for it here, and the shell learns of it only
        // when the store delivers it (at an initialisation).
        bool elsewhere = false;
        bool delivered = true;
    };

    // The store's side.
    std::vector<Transaction> open;
    std::set<int> confirmed;
    // The shell's side, for this run.
    int run = 0;
    bool initialized = false;
    std::vector<int> catalogue;
    struct InFlight {
        int product;
        std::string option;
        bool writeFailed = false;
        bool deferred = false;         // the store deferred it: its record is the newest of `deferrals`
        bool forGoneDocument = false;  // the document that asked for it has been replaced
    };
    std::optional<InFlight> inFlight;
    // The store's deferred purchases not yet approved, oldest first (they survive a restart).
    struct Deferral {
        int product;
        std::string option;
        int run;
        bool optionAtRisk;
        // Its own key could not be written and no write of the page's save worked since in its run.
        bool keyUnwritten = false;
    };
    std::deque<Deferral> deferrals;
    // The store's own wait for the answer of a deferral the page stopped waiting for (it ends with
    // a restart, which makes a new store object).
    bool storeWaitsDeferral = false;
    std::optional<int> pending;  // the purchase's deposit that waits for its confirmation
    std::deque<int> remains;     // held open transactions, the first offered first
    bool forwarded = false;      // the first remain purchase was forwarded and waits
    bool saveFailed = false;
    int nextTransaction = 0;
    // The store of this run fails its next initialisation.
    bool storeInitFails = false;
    // The page asked for the catalogue in this run, so the store has someone to tell of approvals,
    // even when it could not initialise.
    bool asked = false;

    const Transaction* Find(int id) const {
        auto it = std::find_if(open.begin(), open.end(), [&](const Transaction& t) { return t.id == id; });
        return it == open.end() ? nullptr : &*it;
    }

    // The product a right confirmation names: that of the deposit waiting for it.
    std::optional<int> AwaitedConfirmation() const {
        if (pending) {
            return Find(*pending)->product;
        }
        if (forwarded && !remains.empty()) {
            return Find(remains.front())->product;
        }
        return std::nullopt;
    }
    int ConfirmedProduct(const Step& step) const {
        auto awaited = AwaitedConfirmation();
        if (step.act == Act::ConfirmRight) {
            return awaited.value_or(step.product);
        }
        const int right = awaited.value_or(step.product);
        return step.product == right ? (right + 1) % 3 : step.product;
    }
    // Whether the store is working on a purchase (it takes the store's answers).
    bool StoreWorking() const { return inFlight.has_value(); }

    // The log lines the latest step must have written, besides what the page received.
    std::vector<std::string> lines;
    // The page's save as the shell holds it in this run: known until a restart after a failed flush;
    // none when nothing is stored.
    bool saveKnown = true;
    std::optional<std::string> save;
    bool flushFailed = false;
    // A read of the save failed since it was last written, so the page was answered "(null)".
    bool saveUnread = false;
    // Saves that were written over after a failed read: each must be kept under another key.
    std::vector<std::string> mustBeKept;

    std::vector<Message> Apply(const Step& step) {
        std::vector<Message> out;
        lines.clear();
        switch (step.act) {
            case Act::Initialize:
            case Act::InitializeWithoutGacha:
                asked = true;
                if (!initialized && storeInitFails) {
                    storeInitFails = false;
                    out.push_back({"IapInitializeFailed", INITIALIZE_FAILED, -1, std::nullopt});
                    break;
                }
                if (!initialized) {
                    initialized = true;
                    catalogue =
                        step.act == Act::Initialize ? std::vector<int>{0, 1, 2} : std::vector<int>{1, 2};
                    // The store delivers every open transaction of the catalogue again; the shell
                    // holds each, oldest first.
                    for (auto& t : open) {
                        if (std::count(catalogue.begin(), catalogue.end(), t.product)) {
                            t.delivered = true;
                            if (!std::count(remains.begin(), remains.end(), t.id)) {
                                remains.push_back(t.id);
                            }
                        }
                    }
                }
                out.push_back({"IapInitializeFinished", "", -1, std::nullopt, false, catalogue});
                break;
            case Act::Purchase:
                if (!initialized || inFlight || pending || forwarded) {
                    out.push_back({"IapStartPurchseFailed", "201", -1, std::nullopt});
                } else if (!remains.empty()) {
                    out.push_back({"IapFoundRemainProduct", PRODUCTS[Find(remains.front())->product], -1,
                                   std::nullopt});
                } else if (!std::count(catalogue.begin(), catalogue.end(), step.product)) {
                    out.push_back({"IapStartPurchseFailed", "202", -1, std::nullopt});
                } else {
                    inFlight = InFlight{step.product, std::to_string(step.option),
                                        step.fault == Fault::Write || step.fault == Fault::Flush};
                    // The store now waits for this purchase's answer.
                    storeWaitsDeferral = false;
                    // A deferral of the product whose key a stopped run could not write reads the
                    // product's latest option, which this purchase replaces.
                    for (auto& d : deferrals) {
                        d.optionAtRisk =
                            d.optionAtRisk || (d.keyUnwritten && d.run != run && d.product == step.product);
                    }
                }
                break;
            case Act::Deliver:
                if (inFlight) {
                    const int id = nextTransaction++;
                    // The option is written again at the delivery: only a second failure risks it.
                    const bool deliveryFailed = step.fault == Fault::Write || step.fault == Fault::Flush;
                    const bool atRisk = deliveryFailed && (inFlight->deferred ? deferrals.back().optionAtRisk
                                                                              : inFlight->writeFailed);
                    open.push_back({id, inFlight->product, inFlight->option, run, atRisk});
                    if (inFlight->deferred) {
                        deferrals.pop_back();
                    }
                    if (inFlight->forGoneDocument) {
                        // Nobody asked for it in this document: held for the next purchase request.
                        remains.push_back(id);
                    } else {
                        pending = id;
                        // The purchase's own deposit carries the page's option, whatever the product.
                        out.push_back({"IapDepositItem", "", id, inFlight->option});
                    }
                    inFlight.reset();
                } else if (storeWaitsDeferral) {
                    // The store's answer to the deferral the page stopped waiting for.
                    Approved(deferrals.back());
                    deferrals.pop_back();
                    storeWaitsDeferral = false;
                }
                break;
            case Act::Decline:
                if (inFlight) {
                    // The product's open transaction that the failure hands back is held, unless
                    // the user cancelled; a receipt of one the store never delivered here is not
                    // taken (it comes with the next initialisation).
                    const auto handed = std::find_if(open.begin(), open.end(), [&](const Transaction& t) {
                        return t.product == inFlight->product;
                    });
                    if (step.receipt && handed != open.end() && handed->delivered &&
                        step.reason != static_cast<int>(Reason::UserCancelled) && pending != handed->id &&
                        !std::count(remains.begin(), remains.end(), handed->id)) {
                        remains.push_back(handed->id);
                    }
                    if (!inFlight->forGoneDocument) {
                        out.push_back({"IapPurchseFailed", CodeOf(step.reason), -1, std::nullopt});
                    }
                    if (inFlight->deferred) {
                        deferrals.pop_back();
                    }
                    inFlight.reset();
                } else if (storeWaitsDeferral) {
                    deferrals.pop_back();
                    storeWaitsDeferral = false;
                }
                break;
            case Act::Defer:
                if (inFlight && !inFlight->deferred && !storeWaitsDeferral) {
                    inFlight->deferred = true;
                    const bool deferFailed = step.fault == Fault::Write || step.fault == Fault::Flush;
                    deferrals.push_back({inFlight->product, inFlight->option, run,
                                         inFlight->writeFailed && deferFailed, deferFailed});
                }
                break;
            case Act::Approve:
                if (!deferrals.empty()) {
                    if (inFlight && inFlight->deferred && deferrals.size() == 1) {
                        // The purchase the page waits for: deposited as its answer.
                        out = Apply({Act::Deliver, 0, 0, 0, false, step.fault, step.refused});
                        break;
                    }
                    if (deferrals.size() == 1) {
                        storeWaitsDeferral = false;
                    }
                    Approved(deferrals.front());
                    deferrals.pop_front();
                }
                break;
            case Act::NewDocument:
            case Act::Crash:
                TakeBack();
                if (inFlight && inFlight->deferred) {
                    inFlight.reset();
                    storeWaitsDeferral = true;
                } else if (inFlight) {
                    inFlight->forGoneDocument = true;
                }
                break;
            case Act::OpenElsewhere:
                open.push_back({nextTransaction++, step.product, "", run, false, true, false});
                break;
            case Act::PurchaseTwice: {
                Step second = step;
                second.act = Act::Purchase;
                out = Apply(second);
                second.product = (step.product + 1) % 3;
                second.option = step.option + 1;
                const auto more = Apply(second);
                out.insert(out.end(), more.begin(), more.end());
                break;
            }
            case Act::InitializeTwice: {
                const Step once{Act::Initialize, 0, 0, 0, false, step.fault};
                if (storeInitFails && !initialized) {
                    // The first request fails, then the second, asked already, is answered with the
                    // catalogue.
                    out = Apply(once);
                    const auto next = Apply(once);
                    out.insert(out.end(), next.begin(), next.end());
                    break;
                }
                out = Apply(once);
                out.push_back(out.back());
                break;
            }
            case Act::Cancel:
                if (pending) {
                    remains.push_back(*pending);
                    pending.reset();
                } else if (inFlight && inFlight->deferred) {
                    // The page stops waiting; the deferral stays with the store.
                    inFlight.reset();
                    storeWaitsDeferral = true;
                    forwarded = false;
                } else if (!inFlight) {
                    forwarded = false;
                }
                break;
            case Act::Forward:
                if (remains.empty()) {
                    out.push_back({"IapForwardRemainPurchaseFailed", "401", -1, std::nullopt});
                } else if (forwarded) {
                    out.push_back({"IapForwardRemainPurchaseFailed", "402", -1, std::nullopt});
                } else if (inFlight || pending || !initialized) {
                    out.push_back({"IapForwardRemainPurchaseFailed", "201", -1, std::nullopt});
                } else {
                    const Transaction& t = *Find(remains.front());
                    // An option of an earlier run (or of none) is read from the stored settings; a failed
                    // read answers nothing and leaves the remain purchase to be forwarded again.
                    if (step.fault == Fault::Read && IsGacha(t.product) && (t.run != run || t.elsewhere)) {
                        break;
                    }
                    forwarded = true;
                    out.push_back({"IapDepositItem", "", t.id,
                                   IsGacha(t.product) ? std::optional(t.option) : std::nullopt,
                                   IsGacha(t.product) && (t.elsewhere || (t.optionAtRisk && t.run != run))});
                }
                break;
            case Act::ConfirmRight:
            case Act::ConfirmWrong: {
                const int product = ConfirmedProduct(step);
                std::optional<int> target;
                bool isPending = false;
                if (pending && Find(*pending)->product == product) {
                    target = pending;
                    isPending = true;
                } else if (forwarded && !remains.empty() && Find(remains.front())->product == product) {
                    target = remains.front();
                }
                if (!target) {
                    break;
                }
                if (saveFailed) {
                    // Not confirmed: the transaction stays open and waits to be forwarded again.
                    lines.push_back("[IapHandler] IapConfirmProduct " + PRODUCTS[product] +
                                    " is not confirmed: the page's save did not reach the disk, so its "
                                    "transaction stays open.");
                    if (isPending) {
                        remains.push_back(*pending);
                        pending.reset();
                    }
                    forwarded = false;
                    break;
                }
                confirmed.insert(*target);
                open.erase(std::find_if(open.begin(), open.end(),
                                        [&](const Transaction& t) { return t.id == *target; }));
                if (isPending) {
                    pending.reset();
                } else {
                    remains.pop_front();
                    forwarded = false;
                }
                break;
            }
            case Act::Save:
            case Act::Delete:
                // A failed read counts too: the record is not written over unless it could be kept.
                saveFailed = step.fault != Fault::None;
                flushFailed = flushFailed || step.fault == Fault::Flush;
                if (step.fault == Fault::Read || step.fault == Fault::Write) {
                    break;
                }
                if (saveUnread && saveKnown && save && !save->empty()) {
                    mustBeKept.push_back(*save);
                }
                saveUnread = false;
                // A write that works takes every option this run could not store along with it.
                for (auto& t : open) {
                    t.optionAtRisk = t.optionAtRisk && (t.run != run || step.fault != Fault::None);
                }
                for (auto& d : deferrals) {
                    d.optionAtRisk = d.optionAtRisk && (d.run != run || step.fault != Fault::None);
                    d.keyUnwritten = d.keyUnwritten && (d.run != run || step.fault != Fault::None);
                }
                save = step.act == Act::Save ? std::optional(SaveText(step.option)) : std::nullopt;
                break;
            case Act::Load:
                if (step.fault == Fault::Read) {
                    saveUnread = true;
                    out.push_back({"GetSaveData", "(null)", -1, std::nullopt});
                } else {
                    out.push_back({"GetSaveData", saveKnown ? save.value_or("(null)") : "", -1, std::nullopt,
                                   !saveKnown});
                }
                break;
            case Act::Restart:
                storeWaitsDeferral = false;
                // Every save is flushed at once; one that failed may have been lost or written later.
                saveKnown = saveKnown && !flushFailed;
                flushFailed = false;
                saveUnread = false;
                mustBeKept.clear();
                ++run;
                initialized = false;
                catalogue.clear();
                inFlight.reset();
                pending.reset();
                remains.clear();
                forwarded = false;
                saveFailed = false;
                storeInitFails = step.fault == Fault::StoreInit;
                asked = false;
                break;
        }
        if (step.refused) {
            // The page failed the deposits of this step: none was delivered.
            const auto deposits =
                std::erase_if(out, [](const Message& m) { return m.key == "IapDepositItem"; });
            if (deposits > 0) {
                TakeBack();
            }
        }
        return out;
    }

private:
    // The deposit that waits for its confirmation goes back to the held open transactions.
    void TakeBack() {
        if (pending) {
            remains.push_back(*pending);
            pending.reset();
        }
        forwarded = false;
    }
    // A deferred purchase approved while nobody waits for it: an open transaction, held at once when
    // the page asked for the catalogue in this run (even when the store failed to answer it).
    void Approved(const Deferral& d) {
        const int id = nextTransaction++;
        open.push_back({id, d.product, d.option, d.run, d.optionAtRisk});
        if (initialized || asked) {
            remains.push_back(id);
        }
    }
};

inline std::string Describe(const Step& s) {
    static const char* ACTS[] = {"Initialize",      "InitializeWithoutGacha",
                                 "Purchase",        "ConfirmRight",
                                 "ConfirmWrong",    "Forward",
                                 "Cancel",          "Save",
                                 "Delete",          "Deliver",
                                 "Decline",         "Defer",
                                 "Restart",         "NewDocument",
                                 "Crash",           "Approve",
                                 "InitializeTwice", "Load",
                                 "PurchaseTwice",   "OpenElsewhere"};
    static const char* FAULTS[] = {"", " [read fails]", " [write fails]", " [flush fails]",
                                   " [the store's initialisation fails]"};
    std::string text = ACTS[static_cast<int>(s.act)];
    if (s.act == Act::Purchase || s.act == Act::PurchaseTwice || s.act == Act::OpenElsewhere ||
        s.act == Act::ConfirmRight || s.act == Act::ConfirmWrong) {
        text += " " + PRODUCTS[s.product];
    }
    if (s.act == Act::Purchase || s.act == Act::PurchaseTwice) {
        text += " gachaId " + std::to_string(s.option);
    }
    if (s.act == Act::Decline) {
        text += " reason " + std::to_string(s.reason) + (s.receipt ? " with receipt" : "");
    }
    return text + FAULTS[static_cast<int>(s.fault)] + (s.refused ? " [page refuses]" : "");
}

}  // namespace PurchaseModel
