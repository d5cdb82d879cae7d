#pragma once

#include <condition_variable>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "platform/AttributionSdk.h"

namespace CoinShell::Backends::Desktop {

// A simulated install-attribution SDK, as no attribution service is reachable from a desktop.
// The device identifier is created once per installation and kept in the data folder; there is no
// advertising identifier; the attribution, with the configured tracker name, is reported from a
// worker thread a configured delay after Start; the attribution-changed callback is handed to the main
// thread through post.
class DesktopAttributionSdk : public Platform::AttributionSdk {
public:
    using PostFunction = std::function<void(std::function<void()>)>;

    DesktopAttributionSdk(std::filesystem::path dataFolder, std::string trackerName, double delaySeconds,
                          PostFunction post);
    ~DesktopAttributionSdk() override;
    DesktopAttributionSdk(const DesktopAttributionSdk&) = delete;
    DesktopAttributionSdk& operator=(const DesktopAttributionSdk&) = delete;

    // A second Start is ignored, as the service starts once per run.
    void Start(const Platform::AttributionConfig& config) override;
    std::optional<std::string> GetAdid() override;
    std::optional<std::string> GetAdvertisingId() override { return std::nullopt; }
    std::optional<Platform::Attribution> GetAttribution() override;

    static constexpr const char* DEVICE_ID_FILE = "attribution-device-id";

private:
    std::string LoadOrCreateDeviceId() const;

    std::filesystem::path dataFolder_;
    std::string trackerName_;
    double delaySeconds_;
    PostFunction post_;

    std::mutex mutex_;
    bool started_ = false;
    std::optional<std::string> deviceId_;
    std::optional<Platform::Attribution> attribution_;
    std::condition_variable stopSignal_;
    bool stopping_ = false;
    std::thread worker_;
};

}  // namespace CoinShell::Backends::Desktop
