#pragma once

#include <functional>
#include <optional>
#include <string>

namespace CoinShell::Platform {

enum class AttributionEnvironment { Sandbox, Production };
enum class AttributionLogLevel { Verbose, Debug, Info, Warn, Error, Assert, Suppress };

// What the attribution service reports about the installation.
struct Attribution {
    std::optional<std::string> trackerName;
    std::optional<std::string> network;
    std::optional<std::string> campaign;
};

// The start configuration of the install-attribution SDK.
struct AttributionConfig {
    AttributionConfig(std::string token, AttributionEnvironment env)
        : appToken(std::move(token)), environment(env) {}

    std::string appToken;
    AttributionEnvironment environment;
    AttributionLogLevel logLevel = AttributionLogLevel::Info;
    bool sendInBackground = false;
    bool eventBuffering = false;
    bool launchDeferredDeeplink = true;
    bool allowAdvertisingIdReading = true;
    // May be called on a thread of the SDK's own; receivers hand the work to the main thread.
    std::function<void(const Attribution&)> attributionChanged;
    std::string sceneName;
};

// The install-attribution SDK. The reads may be called from any thread.
class AttributionSdk {
public:
    virtual ~AttributionSdk() = default;
    virtual void Start(const AttributionConfig& config) = 0;
    // The SDK's own device identifier, once it has one.
    virtual std::optional<std::string> GetAdid() = 0;
    // The device's advertising identifier, when it may be read.
    virtual std::optional<std::string> GetAdvertisingId() = 0;
    virtual std::optional<Attribution> GetAttribution() = 0;
};

}  // namespace CoinShell::Platform
