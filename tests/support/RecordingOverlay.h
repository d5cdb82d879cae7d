#pragma once

#include <exception>
#include <string>
#include <vector>

#include "engine/Runtime.h"
#include "engine/SceneObject.h"
#include "engine/Text.h"
#include "webview/DebugManager.h"

namespace TestSupport {

// A debug overlay that remembers the failures handed to it.
class RecordingOverlay : public Sorvani::MiniGame::Coin::DebugManager {
public:
    std::vector<std::string> errors;
    void SetErrorText(const std::exception& exception) override { errors.emplace_back(exception.what()); }
    using DebugManager::SetErrorText;
};

// Builds an overlay with its label the way a scene does: fields set before the object wakes.
template <typename Overlay = RecordingOverlay>
Overlay& AddOverlay(CoinShell::Engine::Runtime& runtime, CoinShell::Platform::Color labelColor = {}) {
    auto& object = runtime.CreateObject("DebugManager");
    object.SetActive(false);
    auto& label = object.AddComponent<CoinShell::Engine::Text>();
    label.SetText("placeholder");
    label.SetColor(labelColor);
    auto& overlay = object.AddComponent<Overlay>();
    overlay.textDebug = &label;
    object.SetActive(true);
    return overlay;
}

}  // namespace TestSupport
