/*
 * Opens the stored settings, gives the platform its services and builds the object graph that
 * hosts the page. The services come before the scene, because the product ids and the key
 * extension are set by calls on no particular object and have to be in place when the scene's
 * components start. The scene is then built inactive where order matters: objects are created,
 * filled with configuration, linked to each other and only at the end switched on. The post gate
 * and the platform are held by reference, so the caller keeps them alive for as long as these
 * services are in use.
 */
#include "SceneAssembly.h"

#include <functional>
#include <random>

#include "backends/desktop/DesktopAttributionSdk.h"
#include "backends/desktop/SecretFile.h"
#include "backends/desktop/SqliteSettings.h"
#include "backends/desktop/gtk/DesktopTestStore.h"
#include "client/GameClient.h"
#include "engine/SceneObject.h"
#include "engine/Text.h"
#include "purchasing/IapConfig.h"
#include "purchasing/IapHandler.h"
#include "purchasing/IapManager.h"
#include "storage/Light.h"
#include "webview/DebugManager.h"
#include "webview/WebViewClient.h"

namespace CoinShell::App {

namespace {

using namespace Sorvani::MiniGame::Coin;

constexpr const char* KEY_EXTENSION_FILE = "light-key-extension";

// Accepts exactly 16 printable ASCII characters without blanks. Bytes above 0x7e are refused
// whether char is signed or not: as negative numbers they fall below 0x21, as positive ones they
// exceed 0x7e.
bool IsKeyExtension(const std::string& text) {
    if (text.size() != 16) {
        return false;
    }
    for (char c : text) {
        if (c < 0x21 || c > 0x7e) {
            return false;
        }
    }
    return true;
}

// Without a configured key extension, each installation makes its own and keeps it readable by
// its user only, so that no key is built into the program.
std::string InstallationKeyExtension(const std::filesystem::path& folder) {
    // The check and the maker are handed over together, so they must agree: a made text that
    // IsKeyExtension refuses would not count as a key extension when it is read again.
    return Backends::Desktop::LoadOrCreateSecretFile(folder, KEY_EXTENSION_FILE, IsKeyExtension, [] {
        std::random_device entropy;
        std::string made;
        while (made.size() < 16) {
            // The divisor is 94, so the remainder runs from 0 to 93 and the character from 0x21 to
            // 0x7e, the very range that IsKeyExtension accepts.
            made.push_back(static_cast<char>(0x21 + entropy() % (0x7f - 0x21)));
        }
        return made;
    });
}

}  // namespace

std::unique_ptr<Platform::SettingsStore> OpenSettings(const std::filesystem::path& dataFolder) {
    auto settings = std::make_unique<Backends::Desktop::SqliteSettings>(dataFolder);
    // The checkpoint after a large save runs once the main loop is idle: after the page's requests
    // already waiting (its GetSaveData after a SetSaveData), whose answers then go first.
    settings->CheckpointLater([](std::function<void()> work) {
        // GLib passes its callback only a plain pointer, so the work moves to the heap. The last
        // function deletes it when the source is destroyed, which also covers a source that is
        // removed before it ran.
        g_idle_add_full(
            G_PRIORITY_DEFAULT_IDLE,
            [](gpointer held) {
                (*static_cast<std::function<void()>*>(held))();
                // Makes the source run once; continuing it would repeat the work at each idle
                // moment.
                return G_SOURCE_REMOVE;
            },
            new std::function<void()>(std::move(work)),
            [](gpointer held) { delete static_cast<std::function<void()>*>(held); });
    });
    return settings;
}

void PrepareServices(Backends::Desktop::Gtk::DesktopPlatform& platform, const SceneSettings& settings,
                     Backends::Desktop::Gtk::PostGate& gate) {
    const ShellConfig& config = settings.config;
    // The callback keeps a reference to the gate, so the gate has to outlive the attribution
    // service that the platform now owns.
    platform.SetAttribution(std::make_unique<Backends::Desktop::DesktopAttributionSdk>(
        settings.dataFolder, config.attributionTrackerName, config.attributionDelaySeconds,
        [&gate](std::function<void()> work) { gate.Post(std::move(work)); }));

    std::vector<Backends::Desktop::Gtk::StoreAnswer> answers;
    // A sequence that does not parse gives the same empty list as no sequence at all; no error is
    // raised at this point.
    if (settings.storeAnswer) {
        answers = Backends::Desktop::Gtk::StoreAnswer::ParseSequence(*settings.storeAnswer)
                      .value_or(std::vector<Backends::Desktop::Gtk::StoreAnswer>{});
    }
    platform.SetStore(std::make_unique<Backends::Desktop::Gtk::DesktopTestStore>(
        settings.dataFolder, config.catalogue, std::move(answers)));

    IapConfig::Configure(config.productIdGacha, config.productIdGacha10, config.productIdCampaignGacha10);
    // The installation's own extension is loaded or made only when the configuration has none, so
    // a configured one leaves the data folder untouched here.
    Game::Crypto::Light::SetCryptoPasswordExtension(
        config.lightKeyExtension ? *config.lightKeyExtension : InstallationKeyExtension(settings.dataFolder));
}

void AssembleScene(Engine::Runtime& runtime, Backends::Desktop::Gtk::DesktopPlatform& platform,
                   const SceneSettings& settings) {
    const ShellConfig& config = settings.config;
    // The name is that of the text object created further down; the two have to be changed
    // together.
    platform.Ui().SetPlacement("DebugText", GTK_ALIGN_START, GTK_ALIGN_START);

    // The store manager wakes first: the purchase handler wires itself to it when it wakes.
    runtime.CreateObject("IapManager").AddComponent<IapManager>();
    runtime.CreateObject("IapHandler").AddComponent<IapHandler>();

    auto& webViewObject = runtime.CreateObject("WebViewClient");
    // Kept inactive while the component is added and filled, so that it does not start before its
    // address, trusted origins and error text are set.
    webViewObject.SetActive(false);
    auto& webView = webViewObject.AddComponent<::WebViewClient>();
    webView.Url = config.url;
    webView.debugMargine = {config.debugMargineLeft, config.debugMargineTop, config.debugMargineRight,
                            config.debugMargineBottom};
    webView.visibilityFollowsFocus = config.hidePageWhenUnfocused;
    webView.trustedOrigins = config.trustedOrigins;
    webView.loadTimeoutSeconds = static_cast<float>(config.loadTimeoutSeconds);

    auto& loadError = runtime.CreateObject("TextLoadError").AddComponent<Engine::Text>();
    loadError.SetColor({0.6f, 0.1f, 0.1f, 1});
    // Hidden from the start; the web view gets a pointer to this text just below.
    loadError.GetSceneObject().SetActive(false);
    webView.textLoadError = &loadError;

    auto& notice = runtime.CreateObject("TextNetworkError").AddComponent<Engine::Text>();
    notice.SetColor({0.15f, 0.15f, 0.15f, 1});
    notice.SetText(config.networkNotice);

    auto& clientObject = runtime.CreateObject("GameClient");
    clientObject.SetActive(false);
    auto& client = clientObject.AddComponent<GameClient>();
    // The client is linked to components that already exist, which is why the web view and the
    // notice are created before it.
    client.webViewClient = &webView;
    client.textNetworkError = &notice;
    client.Configure(GameClient::Settings{config.attributionAppToken, config.attributionSceneName,
                                          config.sorvaniStoreUrl, config.linkSchemes});

    auto& debugLabel = runtime.CreateObject("DebugText").AddComponent<Engine::Text>();
    debugLabel.SetColor({0.8f, 0.1f, 0.1f, 1});
    auto& debugObject = runtime.CreateObject("DebugManager");
    debugObject.SetActive(false);
    auto& debug = debugObject.AddComponent<DebugManager>();
    debug.textDebug = &debugLabel;
    debug.webViewClient = &webView;
    debug.gameClient = &client;

    // Subscribed before the objects are switched on, so that messages sent while they start are
    // recorded too.
    if (settings.bridgeLog) {
        // The listeners hold the log itself, so they stay sound for as long as the events exist.
        std::shared_ptr<BridgeLog> log = settings.bridgeLog;
        webView.onMessage.Subscribe([log](const std::string& key, const std::string& value) {
            log->Record(BridgeLog::Direction::FromPage, key, value);
        });
        client.onMessageSent.Subscribe([log](const std::string& key, const std::string& value) {
            log->Record(BridgeLog::Direction::ToPage, key, value);
        });
    }

    // By now the links and listeners above are in place. The page's object goes first, so the web
    // view is already active when the debug manager and the client, which both point to it, are
    // switched on.
    webViewObject.SetActive(true);
    debugObject.SetActive(true);
    clientObject.SetActive(true);
}

}  // namespace CoinShell::App
