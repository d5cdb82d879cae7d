#pragma once

#include <string>

#include "engine/Component.h"
#include "platform/Types.h"
#include "platform/UiHost.h"

namespace CoinShell::Engine {

// A UI text label. It is visible while its component is enabled and its object active.
class Text : public Component, public Platform::UiLabel {
public:
    const std::string& GetText() const override { return text_; }
    void SetText(std::string text);
    const Platform::Color& GetColor() const override { return color_; }
    void SetColor(Platform::Color color);
    bool IsShown() const override { return IsActiveAndEnabled(); }
    // The name of the label's object, by which a host places it.
    const std::string& PlacementName() const override;

protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    void Notify();
    std::string text_;
    Platform::Color color_;
    bool attached_ = false;
};

// A UI image showing a sprite.
class Image : public Component {
public:
    const Platform::Sprite* GetSprite() const { return sprite_; }
    void SetSprite(const Platform::Sprite* sprite) { sprite_ = sprite; }

private:
    const Platform::Sprite* sprite_ = nullptr;
};

}  // namespace CoinShell::Engine
