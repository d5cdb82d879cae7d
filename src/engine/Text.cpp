/*
 * Keeps a label's text and colour and tells the platform's UI host when they or the label's
 * enabled state change. The notice names only the label, so the host reads the new state through
 * its getters.
 */
#include "engine/Text.h"

#include "engine/Runtime.h"
#include "engine/SceneObject.h"
#include "platform/UiHost.h"

namespace CoinShell::Engine {

namespace {
Platform::UiHost* Host(const Component& c) {
    return c.GetRuntime().GetPlatform().GetUi();
}
}  // namespace

const std::string& Text::PlacementName() const {
    return GetSceneObject().GetName();
}

void Text::SetText(std::string text) {
    text_ = std::move(text);
    Notify();
}

void Text::SetColor(Platform::Color color) {
    color_ = color;
    Notify();
}

void Text::Awake() {
    // Without a UI host attached_ stays false, which turns every later notice and the detach into
    // a no-op.
    if (auto* host = Host(*this)) {
        host->Attach(*this);
        attached_ = true;
    }
}

void Text::OnEnable() {
    Notify();
}
void Text::OnDisable() {
    Notify();
}

void Text::OnDestroy() {
    if (attached_) {
        if (auto* host = Host(*this)) {
            host->Detach(*this);
        }
        // Stops later setter calls from notifying a host that has already let go of the label.
        attached_ = false;
    }
}

void Text::Notify() {
    if (attached_) {
        if (auto* host = Host(*this)) {
            host->Changed(*this);
        }
    }
}

}  // namespace CoinShell::Engine
