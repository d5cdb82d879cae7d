#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Component.h"
#include "engine/Event.h"
#include "engine/Object.h"
#include "engine/Routine.h"
#include "engine/Text.h"
#include "engine/WebViewObject.h"
#include "storage/Game.h"
#include "webview/PackagedPageLoad.h"

// The scene component that owns the embedded web view with the game page: it creates and places the
// view, loads the page (from the web or from packaged copies) and is the page's end of the bridge.
class WebViewClient : public CoinShell::Engine::Component {
public:
    // A web address beginning with "http", or the name of the page's .html file among the packaged assets.
    std::string Url;  // NOLINT(readability-identifier-naming): the scene field keeps its given name.
    // Kept with the scene; the margins in use come from the screen's safe area.
    Sorvani::MiniGame::Coin::Game::Margine debugMargine;
    // Whether the view hides while the application lacks the input focus and shows when it has it
    // again. On a phone, losing the focus means a system sheet covers the app; a desktop window that
    // is merely inactive is still looked at, so the desktop turns this off. Pausing hides the view
    // either way.
    bool visibilityFollowsFocus = true;
    // Web origins ("scheme://host[:port]") besides that of Url whose top-frame pages may use the bridge,
    // such as the target of a redirect of Url.
    std::vector<std::string> trustedOrigins;

    // Raised once per envelope the page sends, with its key and text value.
    CoinShell::Engine::Event<const std::string&, const std::string&> onMessage;

    // Raised after each page load has been logged and probed, with the page's address; not for a
    // page that failed to load or that the server answered with an HTTP error.
    CoinShell::Engine::Event<const std::string&> onPageLoaded;

    // Raised when the top frame's document is replaced (a reload, a navigation, or a reload after the
    // page's process ended): the old document's conversation with the shell is over.
    CoinShell::Engine::Event<> onDocumentStarted;

    // Told true while the packaged page's files cannot be fetched and no complete copy is kept, so
    // the start waits for the network; false once they arrived. Set by the host client.
    std::function<void(bool)> onWaitingForPageFiles;

    // Set in the scene: shows why the page could not be loaded, instead of an empty window.
    CoinShell::Engine::WeakRef<CoinShell::Engine::Text> textLoadError;

    // Seconds a web address may take to load (to its end or its failure) before the load counts as
    // failed; 0 waits for ever. A web address that failed is loaded again while the notice shows,
    // first after FIRST_RETRY_SECONDS and then twice as long each time, up to LAST_RETRY_SECONDS.
    float loadTimeoutSeconds = 30;
    // Also the waits between failed fetches of the packaged files.
    static constexpr float FIRST_RETRY_SECONDS = 1;
    static constexpr float LAST_RETRY_SECONDS = 30;

    // The web view, or none before the start routine has created it.
    CoinShell::Engine::WebViewObject* webViewObject() const { return webViewObject_.Get(); }

    // The start routine, not started: the caller starts it on a component of its choice.
    CoinShell::Engine::Routine StartWebView();

protected:
    void OnApplicationFocus(bool focus) override;
    void OnApplicationPause(bool pause) override;

private:
    // The start routine: its first step creates the view and begins the load; a packaged page whose
    // files are fetched keeps it until they are in the view or nothing is left to show them in.
    CoinShell::Engine::Routine Run();
    // Creates the web view with the options of this host, placed in the screen's safe area.
    CoinShell::Engine::WebViewObject& CreateView();
    static void Place(CoinShell::Engine::WebViewObject& view);
    // Loads a web address, or a packaged page from a local folder; a packaged page whose files are
    // fetched is returned, for the start routine to fetch.
    std::optional<Sorvani::MiniGame::Coin::PackagedPageLoad> BeginLoad();
    CoinShell::Platform::WebViewCallbacks MakeCallbacks();
    void CallFromJS(std::string_view message);
    void CallOnLoaded(const std::string& url);
    void SetVisibilityIfAlive(bool visible);
    void SetWaitingForPageFiles(bool waiting);
    // Logs the page's failure to load, naming the page and the reason, and shows it.
    void ReportLoadFailure(const std::string& reason);
    void CallOnError(const std::string& text);
    void CallOnHttpError(const std::string& status);
    // Loads the web address, and counts the load as failed when it takes longer than the timeout.
    void LoadWebAddress();
    CoinShell::Engine::Routine WatchLoad(std::uint64_t attempt);
    // A failed load of the web address: loaded again after the current delay, which then doubles.
    void RetryWebAddress();
    CoinShell::Engine::Routine RetryAfter(float seconds);

    CoinShell::Engine::WeakRef<CoinShell::Engine::WebViewObject> webViewObject_;
    // The HTTP error status of the page being loaded, if the server answered with one.
    std::string httpError_;
    // The web address as loaded (empty for a packaged page), the load under way and its number, and
    // the wait before the next try.
    std::string webAddress_;
    bool webLoading_ = false;
    std::uint64_t webAttempt_ = 0;
    bool retryPending_ = false;
    float retryDelay_ = FIRST_RETRY_SECONDS;
};
