#pragma once

#include <memory>

#include "backends/sim/SimAttribution.h"
#include "backends/sim/SimDevice.h"
#include "backends/sim/SimHttp.h"
#include "backends/sim/SimLog.h"
#include "backends/sim/SimSettings.h"
#include "backends/sim/SimStore.h"
#include "backends/sim/SimWebView.h"
#include "engine/Runtime.h"
#include "engine/store/StoreService.h"
#include "platform/Platform.h"

namespace CoinShell::Backends::Sim {

// The deterministic backend: frames are stepped by hand and time advances only by the given deltas.
// Construct one per test; it becomes the running engine until it is destroyed. A second SimEngine over
// the same SimDisk (and the same SimStoreState) is a simulated restart.
class SimEngine : public Platform::Services, public Engine::Store::StoreProvider {
public:
    static constexpr double FRAME = 1.0 / 60.0;

    explicit SimEngine(std::shared_ptr<SimDisk> disk = std::make_shared<SimDisk>(),
                       std::shared_ptr<SimStoreState> storeState = std::make_shared<SimStoreState>());
    ~SimEngine() override;

    Platform::LogSink& GetLog() override { return log; }
    Platform::SettingsStore& GetSettings() override { return settings; }
    Platform::HttpClient& GetHttp() override { return http; }
    Platform::Device& GetDevice() override { return device; }
    const Platform::Culture& GetCulture() const override { return culture; }
    Platform::AttributionSdk& GetAttribution() override { return attribution; }
    Engine::Store::StoreService& GetStore() override { return store; }
    std::unique_ptr<Platform::WebViewBackend> CreateWebView(Platform::WebViewHost& owner) override;

    // One frame of the given real duration (scaled by the time scale for game time).
    void Step(double seconds = FRAME);
    void StepFrames(int frames, double seconds = FRAME);
    // Steps frames of the default length until the given real time has passed.
    void Advance(double seconds);

    void SetTimeScale(float scale) { runtime().SetTimeScale(scale); }
    void Focus(bool focus) { runtime().SendApplicationFocus(focus); }
    void Pause(bool pause) { runtime().SendApplicationPause(pause); }
    void DeepLink(const std::string& url) { runtime().SendDeepLink(url); }

    Engine::Runtime& runtime() { return *runtime_; }

    SimLog log;
    SimSettings settings;
    SimHttp http;
    SimDevice device;
    Platform::Culture culture;
    SimAttribution attribution;
    SimStore store;
    SimWebViews webViews;

private:
    std::unique_ptr<Engine::Runtime> runtime_;
};

}  // namespace CoinShell::Backends::Sim
