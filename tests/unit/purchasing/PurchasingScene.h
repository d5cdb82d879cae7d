/*
 * Provides the shared setup for the purchasing tests: a simulated engine with the manager and the
 * handler running in it, a stocked catalogue, and peers that open the components' inner state.
 * Events flow from the handler's callbacks into lists on the scene, mainly as short texts that a
 * test can compare in order. Disk and store state are shared pointers, so a second scene built
 * over the same ones acts as a later run of the app. A test stocks the store, builds the scene,
 * calls InitializeStore and then reads what was recorded.
 */
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "backends/sim/SimEngine.h"
#include "purchasing/IapConfig.h"
#include "purchasing/IapHandler.h"
#include "purchasing/IapManager.h"
#include "purchasing/PurchaseOutcome.h"

namespace Sorvani::MiniGame::Coin {

// Reads and arranges the handler's private purchase state for tests.
struct IapHandlerTestPeer {
    // Returns a reference, so a test can put the handler into a state as well as read it. Access
    // to private members depends on friendship, so the peer's name and namespace must stay as the
    // handler declares them.
    static std::optional<CoinShell::Engine::Store::StoreProduct>& Purchased(IapHandler& h) {
        return h.purchasedProduct;
    }
    static std::deque<CoinShell::Engine::Store::StoreProduct>& Remains(IapHandler& h) {
        return h.remainProducts;
    }
    // The first remain product, the one the page is offered.
    static std::optional<CoinShell::Engine::Store::StoreProduct> Remain(IapHandler& h) {
        // Unlike its neighbours this returns a copy, so changing it leaves the queue alone. The
        // empty check comes first because front() on an empty deque is undefined.
        return h.remainProducts.empty() ? std::nullopt : std::optional(h.remainProducts.front());
    }
    static bool& RestoreProcessing(IapHandler& h) { return h.isRestoreProccessing; }
    static std::optional<std::string>& PaymentOption(IapHandler& h) { return h.paymentOption; }
    static std::vector<CoinShell::Engine::Store::StoreProduct>& Products(IapHandler& h) { return h.products; }
};

// Failure messages show an outcome as its refusal text.
inline void PrintTo(const PurchaseOutcome& outcome, std::ostream* out) {
    *out << (outcome.IsRefused() ? "refused: \"" + outcome.Reason() + "\"" : std::string("went ahead"));
}

// Does the same for the manager: a test can read, set or clear the product id held in
// awaitedProduct.
struct IapManagerTestPeer {
    static std::optional<std::string>& AwaitedProduct(IapManager& m) { return m.awaitedProduct; }
};

}  // namespace Sorvani::MiniGame::Coin

namespace PurchasingTest {

inline const std::string GACHA = "com.sorvani.coin.gacha";
inline const std::string GACHA_10 = "com.sorvani.coin.gacha10";
inline const std::string CAMPAIGN_GACHA10 = "com.sorvani.coin.campaign.gacha10";
inline const std::string PACK = "com.sorvani.coin.pack";
inline const std::string SOLD_OUT = "com.sorvani.coin.soldout";

// The store's catalogue used by the tests: three gacha products, one plain product and one that is
// not available for purchase.
inline void StockStore(CoinShell::Backends::Sim::SimStoreState& store) {
    // Each price is entered twice, as display text and as a number, and the two have to be kept in
    // step by hand. The last flag says whether the product can be bought. Entries are appended, so
    // stocking the same state twice would list the products twice.
    store.catalogue.push_back({GACHA, "Gacha", "One draw", "$1.50", "USD", 1.5, true});
    store.catalogue.push_back({GACHA_10, "Gacha x10", "Ten draws", "$12.00", "USD", 12, true});
    store.catalogue.push_back(
        {CAMPAIGN_GACHA10, "Campaign x10", "Ten draws, campaign", "$9.99", "USD", 9.99, true});
    store.catalogue.push_back({PACK, "Coin pack", "100 coins", "$0.99", "USD", 0.99, true});
    store.catalogue.push_back({SOLD_OUT, "Sold out", "Not on sale", "$5.00", "USD", 5, false});
}

// One run of the app: an engine over the shared disk and store, and a scene that wakes IapManager
// before IapHandler. Every handler callback is recorded as one text.
struct PurchasingScene {
    // The default arguments give a scene a fresh disk and store of its own. The scene adds no
    // products itself; StockStore has to be called on the state that is passed in.
    explicit PurchasingScene(std::shared_ptr<CoinShell::Backends::Sim::SimDisk> disk =
                                 std::make_shared<CoinShell::Backends::Sim::SimDisk>(),
                             std::shared_ptr<CoinShell::Backends::Sim::SimStoreState> storeState =
                                 std::make_shared<CoinShell::Backends::Sim::SimStoreState>())
        : sim(std::move(disk), std::move(storeState)) {
        // Runs before the components are created, so the three gacha ids are already in place when
        // they wake. PACK is not among them, which makes it the plain product.
        Sorvani::MiniGame::Coin::IapConfig::Configure(GACHA, GACHA_10, CAMPAIGN_GACHA10);
        manager =
            &sim.runtime().CreateObject("IapManager").AddComponent<Sorvani::MiniGame::Coin::IapManager>();
        handler =
            &sim.runtime().CreateObject("IapHandler").AddComponent<Sorvani::MiniGame::Coin::IapHandler>();
        // The callbacks capture this, so the scene must stay where it was built; a copy's handler
        // would still report to the first one. They are set after AddComponent, so nothing
        // reported during waking is recorded.
        handler->onInitializeFailed = [this](const std::string& m) {
            calls.push_back("initialize failed(" + m + ")");
        };
        handler->onFinishInitialize =
            [this](const std::vector<CoinShell::Engine::Store::StoreProduct>& products) {
                std::string ids;
                for (const auto& p : products) {
                    ids += (ids.empty() ? "" : ",") + p.definition.id;
                }
                calls.push_back("finish initialize(" + ids + ")");
            };
        handler->onFoundRemainProduct = [this](const std::string& id) {
            calls.push_back("found remain(" + id + ")");
        };
        // The code is kept twice, as a number in codes for direct checks and inside the text in
        // calls.
        handler->onStartPurchaseError = [this](std::int32_t code, const std::string& m) {
            codes.push_back(code);
            calls.push_back("start error(" + std::to_string(code) + "," + m + ")");
        };
        handler->onPurchaseFailed = [this](const std::string& id, std::int32_t code) {
            codes.push_back(code);
            calls.push_back("purchase failed(" + id + "," + std::to_string(code) + ")");
        };
        handler->onForwardRemainPurchaseError = [this](std::int32_t code, const std::string& m) {
            codes.push_back(code);
            calls.push_back("forward error(" + std::to_string(code) + "," + m + ")");
        };
        handler->onDeposit = [this](const CoinShell::Engine::Store::StoreProduct& p,
                                    const std::optional<std::string>& option) {
            deposits.push_back(p);
            calls.push_back("deposit(" + p.definition.id + "," + option.value_or("<none>") + ")");
        };
    }

    // Asks for the catalogue of the given products and lets the store answer.
    void InitializeStore(const std::vector<std::string>& ids = {GACHA, GACHA_10, CAMPAIGN_GACHA10, PACK,
                                                                SOLD_OUT}) {
        handler->InitializeIap(ids);
        sim.Step();
    }

    // Reads the option from the settings' memory, whether or not it has been written out. Nullopt
    // means the key is absent; an empty string would still count as a value.
    std::optional<std::string> StoredOption() const {
        auto it = sim.settings.Memory().find("IapGachaOption");
        return it == sim.settings.Memory().end() ? std::nullopt : std::optional(it->second);
    }
    // Looks at the disk side alone: a value that StoredOption finds and this does not has been set
    // but not flushed.
    std::optional<std::string> FlushedOption() {
        auto it = sim.settings.Disk().values.find("IapGachaOption");
        return it == sim.settings.Disk().values.end() ? std::nullopt : std::optional(it->second);
    }
    // Empties the log while returning it, so each call covers only what happened since the
    // previous one. The lists codes and deposits are not cleared and keep growing.
    std::string TakeCalls() { return Join(std::exchange(calls, {})); }
    static std::string Join(const std::vector<std::string>& lines) {
        std::string out;
        for (const auto& l : lines) {
            // The separator goes in front of a line once there is text before it, so "a" and "b"
            // give "a; b" with nothing trailing.
            out += (out.empty() ? "" : "; ") + l;
        }
        return out;
    }

    CoinShell::Backends::Sim::SimEngine sim;
    Sorvani::MiniGame::Coin::IapManager* manager = nullptr;
    Sorvani::MiniGame::Coin::IapHandler* handler = nullptr;
    std::vector<std::string> calls;
    // Codes from the start, purchase and forward errors share this list in order of arrival; which
    // callback sent one can be seen only in calls.
    std::vector<std::int32_t> codes;
    std::vector<CoinShell::Engine::Store::StoreProduct> deposits;
};

}  // namespace PurchasingTest
