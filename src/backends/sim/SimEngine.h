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

namespace Engine::Sim {

// The deterministic backend: frames are stepped by hand and time advances only by the given deltas.
// Construct one per test; it becomes the running engine until it is destroyed. A second SimEngine over
// the same SimDisk (and the same SimStoreState) is a simulated restart.
class SimEngine : public Platform, public StoreProvider {
public:
    static constexpr double FRAME = 1.0 / 60.0;

    explicit SimEngine(std::shared_ptr<SimDisk> disk = std::make_shared<SimDisk>(),
                       std::shared_ptr<SimStoreState> storeState = std::make_shared<SimStoreState>());
    ~SimEngine() override;

    LogSink& GetLog() override { return log; }
    SettingsStore& GetSettings() override { return settings; }
    HttpClient& GetHttp() override { return http; }
    Device& GetDevice() override { return device; }
    const Culture& GetCulture() const override { return culture; }
    AttributionSdk& GetAttribution() override { return attribution; }
    StoreService& GetStore() override { return store; }
    std::unique_ptr<WebViewBackend> CreateWebView(WebViewHost& owner) override;

    // One frame of the given real duration (scaled by the time scale for game time).
    void Step(double seconds = FRAME);
    void StepFrames(int frames, double seconds = FRAME);
    // Steps frames of the default length until the given real time has passed.
    void Advance(double seconds);

    void SetTimeScale(float scale) { runtime().SetTimeScale(scale); }
    void Focus(bool focus) { runtime().SendApplicationFocus(focus); }
    void Pause(bool pause) { runtime().SendApplicationPause(pause); }
    void DeepLink(const std::string& url) { runtime().SendDeepLink(url); }

    Runtime& runtime() { return *runtime_; }

    SimLog log;
    SimSettings settings;
    SimHttp http;
    SimDevice device;
    Culture culture;
    SimAttribution attribution;
    SimStore store;
    SimWebViews webViews;

private:
    std::unique_ptr<Runtime> runtime_;
};

}  // namespace Engine::Sim
