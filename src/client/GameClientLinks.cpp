/*
 * Opens links the page asks for, with the store page as fallback for host-app links. OpenLink
 * strips wrappers, checks the scheme, then the interval, and only then opens the address. A
 * host-app link also starts a delayed routine whose handle the client keeps. Focus and pause
 * events stop that routine, so the store opens only if none arrives first.
 */
#include "client/GameClient.h"

#include <algorithm>
#include <string_view>

#include "engine/Application.h"
#include "engine/Log.h"
#include "engine/Time.h"
#include "engine/UriScheme.h"

using namespace CoinShell;

namespace Sorvani::MiniGame::Coin {

namespace {
constexpr std::string_view WEB_WINDOW_WRAPPER = "sorv://webview/window/open?url=";
constexpr std::string_view HOST_APP_SCHEME = "sorv://";
constexpr float TRANSITION_STORE_DELAY_SECONDS = 1.0f;
constexpr double LINK_INTERVAL_SECONDS = 1.0;

// Opens the store page once a second of game time has passed, unless stopped first.
Engine::Routine TransitionStore(std::string storeUrl) {
    // The routine holds its own copy of storeUrl, which stays valid across this wait.
    co_await Engine::WaitForSeconds{TRANSITION_STORE_DELAY_SECONDS};
    Engine::Application::OpenURL(storeUrl);
}
}  // namespace

void GameClient::OpenLink(std::string value) {
    if (value.find('\0') != std::string::npos) {
        Engine::Log::Warning("OpenLink refused: the address holds a NUL character");
        return;
    }
    // One pass over the page's text: a wrapper that only appears once others are removed stays.
    std::string unwrapped;
    size_t from = 0;
    for (auto at = value.find(WEB_WINDOW_WRAPPER); at != std::string::npos;
         at = value.find(WEB_WINDOW_WRAPPER, from)) {
        // A wrapper at index 0 appends nothing and moves from to 31, just past it.
        unwrapped.append(value, from, at - from);
        from = at + WEB_WINDOW_WRAPPER.size();
    }
    unwrapped.append(value, from);
    value = std::move(unwrapped);
    // Read after unwrapping, so a wrapped address is judged by its own scheme.
    const auto scheme = Engine::SchemeOf(value);
    if (!scheme || std::find(linkSchemes_.begin(), linkSchemes_.end(), *scheme) == linkSchemes_.end()) {
        std::string allowed;
        for (const auto& name : linkSchemes_) {
            allowed += (allowed.empty() ? "" : ", ") + name;
        }
        Engine::Log::Warning("OpenLink refused: " + value + " (links open only with the schemes " + allowed +
                             ")");
        return;
    }
    const double now = Engine::Time::realtimeSinceStartup();
    // A dropped link leaves the time unchanged: of links at 0, 0.6 and 1.1 seconds, the first and
    // third open.
    if (lastLinkOpenedAt_ && now - *lastLinkOpenedAt_ < LINK_INTERVAL_SECONDS) {
        Engine::Log::Warning("OpenLink dropped: " + value + " came within a second of the last link opened");
        return;
    }
    lastLinkOpenedAt_ = now;
    // Tested before opening: the fallback is for host-app addresses only.
    const bool isHostAppLink = value.find(HOST_APP_SCHEME) != std::string::npos;
    Engine::Application::OpenURL(value);
    if (isHostAppLink) {
        StartTransitionStore(SorvaniStoreUrl);
    }
}

void GameClient::StartTransitionStore(const std::string& storeUrl) {
    coroutineTransitionStore = StartCoroutine(TransitionStore(storeUrl));
}

void GameClient::StopTransitionStore() {
    if (coroutineTransitionStore) {
        StopCoroutine(*coroutineTransitionStore);
        // Cleared so that the next focus or pause event does not stop the same routine again.
        coroutineTransitionStore.reset();
    }
}
}  // namespace Sorvani::MiniGame::Coin
