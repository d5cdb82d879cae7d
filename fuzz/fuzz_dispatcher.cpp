// The whole page-facing scene on the sim backend, fed a run of page messages: known and unknown keys
// with any values, in any order, raw texts that are not envelopes, and frames in between so that the
// store answers. Nothing may crash; every script the shell evaluates is the user-agent probe or a
// delivery of a compact envelope that the page can read; the store confirms only products that the
// page asked to confirm.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "backends/sim/SimEngine.h"
#include "client/GameClient.h"
#include "engine/Json.h"
#include "engine/Utf8.h"
#include "engine/WebViewObject.h"
#include "purchasing/IapConfig.h"
#include "purchasing/IapHandler.h"
#include "purchasing/IapManager.h"
#include "support/PageDeliveries.h"
#include "webview/EnvelopeCodec.h"
#include "webview/WebViewClient.h"

using namespace CoinShell;

namespace Coin = Sorvani::MiniGame::Coin;

namespace {

const char* const GACHA = "com.sorvani.coin.gacha";
const char* const GACHA_10 = "com.sorvani.coin.gacha10";
const char* const CAMPAIGN = "com.sorvani.coin.campaign.gacha10";

const std::vector<std::string> KEYS = {"IapInitialize",
                                       "IapPurchaseProduct",
                                       "IapCancelProduct",
                                       "IapForwardRemainPurchase",
                                       "IapConfirmProduct",
                                       "GetSaveData",
                                       "SetSaveData",
                                       "DeleteSaveData",
                                       "GameStatus",
                                       "JumpUrl",
                                       "SorvaniConnect",
                                       "iapinitialize",
                                       ""};

// Values that reach the deeper paths more often than random text does.
const std::vector<std::string> VALUES = {
    R"({"productIds":["com.sorvani.coin.gacha","com.sorvani.coin.gacha10","com.sorvani.coin.campaign.gacha10"]})",
    R"({"productId":"com.sorvani.coin.gacha","gachaId":12})",
    R"({"productId":"com.sorvani.coin.gacha10"})",
    GACHA,
    GACHA_10,
    "sorv://open",
    "https://example.com/",
    "UserReady",
    "(null)",
    ""};

const std::set<std::string> OUTBOUND = {"OnApplicationFocus",
                                        "OnApplicationPause",
                                        "OnDeepLink",
                                        "GetSaveData",
                                        "SendAdjustLog",
                                        "IapInitializeFinished",
                                        "IapInitializeFailed",
                                        "IapStartPurchseFailed",
                                        "IapPurchseFailed",
                                        "IapFoundRemainProduct",
                                        "IapForwardRemainPurchaseFailed",
                                        "IapDepositItem"};

constexpr int MAX_STEPS = 64;

void Check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

// What every script evaluated in the page must be.
void CheckScript(const std::string& script) {
    if (script.starts_with(Engine::WebViewObject::PAGE_MESSAGE_FUNCTION)) {
        return;
    }
    Check(script.starts_with(TestSupport::DELIVERY_HEAD) && script.ends_with(TestSupport::DELIVERY_TAIL));
    std::string json =
        script.substr(TestSupport::DELIVERY_HEAD.size(),
                      script.size() - TestSupport::DELIVERY_HEAD.size() - TestSupport::DELIVERY_TAIL.size());
    Check(json.find_first_of("'\\\n\r") == std::string::npos);
    auto envelope = Coin::EnvelopeCodec::Decode(json);
    Check(Coin::EnvelopeCodec::Encode(envelope) == json);
    Check(OUTBOUND.count(envelope.key) == 1);
}

const std::string& Pick(FuzzedDataProvider& input, const std::vector<std::string>& choices) {
    return choices[input.ConsumeIntegralInRange<size_t>(0, choices.size() - 1)];
}

struct Scene {
    std::shared_ptr<Backends::Sim::SimStoreState> store = std::make_shared<Backends::Sim::SimStoreState>();
    Backends::Sim::SimEngine sim{std::make_shared<Backends::Sim::SimDisk>(), store};
    WebViewClient* webView = nullptr;

    Scene() {
        store->catalogue.push_back({GACHA, "Gacha", "One draw", "$1.50", "USD", 1.5, true});
        store->catalogue.push_back({GACHA_10, "Gacha x10", "Ten draws", "$12.00", "USD", 12, true});
        store->catalogue.push_back({CAMPAIGN, "Campaign", "Ten draws", "$9.99", "USD", 9.99, false});
        sim.runtime().CreateObject("IapManager").AddComponent<Coin::IapManager>();
        sim.runtime().CreateObject("IapHandler").AddComponent<Coin::IapHandler>();
        auto& root = sim.runtime().CreateObject("Scene");
        webView = &root.AddComponent<WebViewClient>();
        webView->Url = "https://game.example/index.html";
        auto& object = sim.runtime().CreateObject("GameClient");
        object.SetActive(false);
        auto& client = object.AddComponent<Coin::GameClient>();
        client.webViewClient = webView;
        client.Configure({"abc123def456", "CoinScene", "https://store.example/app/sorvani"});
        object.SetActive(true);
        sim.Step();
    }
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Coin::IapConfig::Configure(GACHA, GACHA_10, CAMPAIGN);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    FuzzedDataProvider input(data, size);
    Scene scene;
    auto* view = scene.sim.webViews.Last();
    Check(view != nullptr);
    std::set<std::string> confirmed;
    // A short run per input keeps the executions fast; long inputs add nothing the cap hides.
    for (int step = 0; step < MAX_STEPS && input.remaining_bytes() > 0; ++step) {
        std::string text;
        switch (input.ConsumeIntegralInRange(0, 3)) {
            case 0:
                text = input.ConsumeRandomLengthString(256);
                break;
            case 1:
                scene.sim.StepFrames(input.ConsumeIntegralInRange(1, 3));
                continue;
            default: {
                std::string key =
                    input.ConsumeBool() ? Pick(input, KEYS) : input.ConsumeRandomLengthString(32);
                std::string value =
                    input.ConsumeBool() ? Pick(input, VALUES) : input.ConsumeRandomLengthString(256);
                text = Coin::EnvelopeCodec::Encode(key, std::string_view(value));
            }
        }
        // Whatever form the text took, a confirmation the page asked for is noted as the shell reads it.
        try {
            auto envelope = Coin::EnvelopeCodec::Decode(text);
            if (envelope.key == "IapConfirmProduct") {
                confirmed.insert(Engine::Utf8::Sanitize(envelope.value));
            }
        } catch (const Engine::Json::JsonError&) {
        }
        view->DeliverMessage(text);
    }
    scene.sim.StepFrames(2);
    for (const auto& script : view->Scripts()) {
        CheckScript(script);
    }
    for (const auto& confirmation : scene.store->confirmations) {
        Check(confirmed.count(confirmation.productId) == 1);
    }
    return 0;
}
