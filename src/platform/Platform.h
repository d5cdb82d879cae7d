#pragma once

#include <memory>
#include <stdexcept>

#include "platform/Culture.h"
#include "platform/Device.h"
#include "platform/HttpClient.h"
#include "platform/LogSink.h"
#include "platform/SettingsStore.h"

namespace CoinShell::Platform {

class AttributionSdk;
class UiHost;
class WebViewBackend;
class WebViewHost;

// The services a backend gives the engine. The sim backend and the desktop backend implement it;
// the system's code reaches the services through the engine's static facades.
class Services {
public:
    virtual ~Services() = default;

    virtual LogSink& GetLog() = 0;
    virtual SettingsStore& GetSettings() = 0;
    virtual HttpClient& GetHttp() = 0;
    virtual Device& GetDevice() = 0;
    virtual const Culture& GetCulture() const = 0;
    // Shows UI labels; a backend without a screen returns none.
    virtual UiHost* GetUi() { return nullptr; }
    // Creates the backend of a web view; a platform without web views refuses.
    virtual std::unique_ptr<WebViewBackend> CreateWebView(WebViewHost& /*owner*/) {
        throw std::logic_error("this platform has no web view");
    }
    virtual AttributionSdk& GetAttribution() {
        throw std::logic_error("this platform has no attribution SDK");
    }
};

}  // namespace CoinShell::Platform
