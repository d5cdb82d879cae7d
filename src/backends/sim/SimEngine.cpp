#include "backends/sim/SimEngine.h"

namespace CoinShell::Backends::Sim {

SimEngine::SimEngine(std::shared_ptr<SimDisk> disk, std::shared_ptr<SimStoreState> storeState)
    : settings(std::move(disk)),
      store(std::move(storeState)),
      runtime_(std::make_unique<Engine::Runtime>(*this)) {}

SimEngine::~SimEngine() {
    // The runtime goes first, while the services it reaches through this platform still exist.
    runtime_.reset();
}

std::unique_ptr<Platform::WebViewBackend> SimEngine::CreateWebView(Platform::WebViewHost& owner) {
    // The sim serves the engine's web-view component only: its late answers test that component's
    // liveness, and tests reach the component through the view.
    return std::make_unique<SimWebView>(webViews, dynamic_cast<Engine::WebViewObject&>(owner));
}

void SimEngine::Step(double seconds) {
    http.BeforeFrame(*runtime_);
    runtime_->StepFrame(seconds);
}

void SimEngine::StepFrames(int frames, double seconds) {
    for (int i = 0; i < frames; ++i) {
        Step(seconds);
    }
}

void SimEngine::Advance(double seconds) {
    // The small margin absorbs rounding in the summed frame times, so half a second takes 30
    // frames and not 31. Other times round up to whole frames: 0.02 seconds takes two.
    double end = runtime_->RealTime() + seconds - 1e-9;
    while (runtime_->RealTime() < end) {
        Step(FRAME);
    }
}

}  // namespace CoinShell::Backends::Sim
