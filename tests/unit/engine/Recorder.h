#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/Component.h"

namespace EngineTest {

// A component that writes "<name>.<hook>" for every lifecycle call into a shared list, and can run
// an extra action inside Update or OnDestroy.
class Recorder : public CoinShell::Engine::Component {
public:
    Recorder(std::string name, std::vector<std::string>& calls) : name_(std::move(name)), calls_(calls) {}

    std::function<void()> onUpdate;
    std::function<void()> onDestroy;

protected:
    void Awake() override { Record("Awake"); }
    void OnEnable() override { Record("OnEnable"); }
    void Start() override { Record("Start"); }
    void Update() override {
        Record("Update");
        if (onUpdate) {
            onUpdate();
        }
    }
    void OnApplicationFocus(bool focus) override { Record(focus ? "Focus(True)" : "Focus(False)"); }
    void OnApplicationPause(bool pause) override { Record(pause ? "Pause(True)" : "Pause(False)"); }
    void OnDisable() override { Record("OnDisable"); }
    void OnDestroy() override {
        Record("OnDestroy");
        if (onDestroy) {
            onDestroy();
        }
    }

private:
    void Record(const char* hook) { calls_.push_back(name_ + "." + hook); }
    std::string name_;
    std::vector<std::string>& calls_;
};

}  // namespace EngineTest
