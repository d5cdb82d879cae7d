#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "backends/sim/SimEngine.h"
#include "client/GameClient.h"
#include "purchasing/IapConfig.h"
#include "purchasing/IapHandler.h"
#include "purchasing/IapManager.h"
#include "support/PageDeliveries.h"
#include "support/RecordingOverlay.h"
#include "webview/EnvelopeCodec.h"

namespace ClientTest {

// An overlay that also remembers the debug texts handed to it.
class TracingOverlay : public TestSupport::RecordingOverlay {
public:
    std::vector<std::string> debugTexts;
    void SetDebugText(const std::string& message) override { debugTexts.push_back(message); }
    bool TakesDebugTexts() const override { return true; }
};

inline const std::string GACHA = "com.sorvani.coin.gacha";
inline const std::string GACHA_10 = "com.sorvani.coin.gacha10";
inline const std::string CAMPAIGN_GACHA10 = "com.sorvani.coin.campaign.gacha10";
inline const std::string PACK = "com.sorvani.coin.pack";

inline const Sorvani::MiniGame::Coin::GameClient::Settings SETTINGS = {"abc123def456", "CoinScene",
                                                                       "https://store.example/app/sorvani"};

// The whole scene on the sim backend, over stored settings and a store that survive Restart.
struct ClientScene : ::testing::Test {
    std::shared_ptr<CoinShell::Backends::Sim::SimDisk> disk =
        std::make_shared<CoinShell::Backends::Sim::SimDisk>();
    std::shared_ptr<CoinShell::Backends::Sim::SimStoreState> storeState =
        std::make_shared<CoinShell::Backends::Sim::SimStoreState>();
    std::unique_ptr<CoinShell::Backends::Sim::SimEngine> sim =
        std::make_unique<CoinShell::Backends::Sim::SimEngine>(disk, storeState);
    WebViewClient* webView = nullptr;
    Sorvani::MiniGame::Coin::GameClient* client = nullptr;
    TracingOverlay* overlay = nullptr;
    Sorvani::MiniGame::Coin::IapHandler* handler = nullptr;
    // Whether the scene holds the store manager and the purchase handler.
    bool withPurchasing = true;

    // Builds the scene as the scene loader does (fields set before the objects wake) and runs the
    // first frame, which starts the web view.
    void Start() {
        auto& root = sim->runtime().CreateObject("Scene");
        webView = &root.AddComponent<WebViewClient>();
        webView->Url = "https://game.example/index.html";
        overlay = &TestSupport::AddOverlay<TracingOverlay>(sim->runtime());
        if (withPurchasing) {
            Sorvani::MiniGame::Coin::IapConfig::Configure(GACHA, GACHA_10, CAMPAIGN_GACHA10);
            sim->runtime().CreateObject("IapManager").AddComponent<Sorvani::MiniGame::Coin::IapManager>();
            handler = &sim->runtime()
                           .CreateObject("IapHandler")
                           .AddComponent<Sorvani::MiniGame::Coin::IapHandler>();
            BeforeClientStarts();
        }
        auto& object = sim->runtime().CreateObject("GameClient");
        object.SetActive(false);
        client = &object.AddComponent<Sorvani::MiniGame::Coin::GameClient>();
        client->webViewClient = webView;
        client->Configure(SETTINGS);
        object.SetActive(true);
        sim->Step();
        ASSERT_NE(View(), nullptr);
    }

    // Runs once the purchase handler exists, before the client's first frame.
    virtual void BeforeClientStarts() {}

    // A new engine over the same disk and store: the application started again.
    void Restart() {
        webView = nullptr;
        client = nullptr;
        overlay = nullptr;
        handler = nullptr;
        sim.reset();
        sim = std::make_unique<CoinShell::Backends::Sim::SimEngine>(disk, storeState);
        Start();
    }

    // The page sends one message through the bridge, as an envelope text.
    void Page(const std::string& key, const std::string& value) {
        View()->DeliverMessage(Sorvani::MiniGame::Coin::EnvelopeCodec::Encode(key, value));
    }

    CoinShell::Backends::Sim::SimWebView* View() const { return sim->webViews.Last(); }
    std::vector<TestSupport::Delivery> Sent() const { return TestSupport::Deliveries(View()); }
    std::vector<TestSupport::Delivery> SentWithKey(const std::string& key) const {
        std::vector<TestSupport::Delivery> out;
        for (auto& d : Sent()) {
            if (d.key == key) {
                out.push_back(d);
            }
        }
        return out;
    }
    const std::vector<std::string>& Opened() const { return sim->device.OpenedURLs(); }
};

}  // namespace ClientTest
