#pragma once

#include <exception>
#include <string>

#include "engine/Text.h"
#include "platform/Types.h"
#include "util/Singleton.h"

class WebViewClient;

namespace Sorvani::MiniGame::Coin {

// The on-screen debug overlay. This build shows nothing: it empties its label at start and drops
// every text and exception handed to it; callers still log exceptions themselves.
class DebugManager : public Singleton<DebugManager> {
public:
    // Set in the scene; kept for the scene's configuration only.
    ::WebViewClient* webViewClient = nullptr;
    // The scene's GameClient, held as the component it is: the client stands on this folder.
    CoinShell::Engine::Component* gameClient = nullptr;
    std::string js;
    bool jsEvaluate = false;
    // The overlay's label; the scene must set it.
    CoinShell::Engine::Text* textDebug = nullptr;

    // Overridable so that an overlay that shows its texts can take this one's place in a scene.
    virtual void SetDebugText(const std::string& message);
    // Whether SetDebugText keeps its texts; a caller composes a text of megabytes only then.
    virtual bool TakesDebugTexts() const { return false; }
    virtual void SetErrorText(const std::string& message);
    virtual void SetErrorText(const std::exception& exception);

    const CoinShell::Platform::Color& ColorTextOrg() const { return colorTextOrg; }

protected:
    void Awake() override;

private:
    CoinShell::Platform::Color colorTextOrg;
};

}  // namespace Sorvani::MiniGame::Coin
