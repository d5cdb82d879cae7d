#include "backends/desktop/DesktopAttributionSdk.h"

#include <chrono>
#include <cstdio>
#include <random>

#include "backends/desktop/SecretFile.h"
#include "engine/Log.h"

namespace CoinShell::Backends::Desktop {

namespace {
// Accepts what the generator in LoadOrCreateDeviceId produces: exactly 32 lowercase hex digits, so
// "AB" in capitals fails.
bool IsDeviceId(const std::string& text) {
    if (text.size() != 32) {
        return false;
    }
    for (char c : text) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) {
            return false;
        }
    }
    return true;
}
}  // namespace

DesktopAttributionSdk::DesktopAttributionSdk(std::filesystem::path dataFolder, std::string trackerName,
                                             double delaySeconds, PostFunction post)
    : dataFolder_(std::move(dataFolder)),
      trackerName_(std::move(trackerName)),
      delaySeconds_(delaySeconds),
      post_(std::move(post)) {}

DesktopAttributionSdk::~DesktopAttributionSdk() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    // Notified and joined with the mutex released, because the worker must retake it to leave its
    // wait.
    stopSignal_.notify_all();
    if (worker_.joinable()) {
        worker_.join();
    }
}

std::string DesktopAttributionSdk::LoadOrCreateDeviceId() const {
    return LoadOrCreateSecretFile(dataFolder_, DEVICE_ID_FILE, IsDeviceId, [] {
        std::random_device entropy;
        std::string id;
        static constexpr char HEX[] = "0123456789abcdef";
        for (int i = 0; i < 32; ++i) {
            // The low four bits pick a digit: 0x2B & 15 is 11, giving 'b'.
            id.push_back(HEX[entropy() & 15u]);
        }
        return id;
    });
}

std::optional<std::string> DesktopAttributionSdk::GetAdid() {
    std::lock_guard lock(mutex_);
    return deviceId_;
}

std::optional<Platform::Attribution> DesktopAttributionSdk::GetAttribution() {
    std::lock_guard lock(mutex_);
    return attribution_;
}

void DesktopAttributionSdk::Start(const Platform::AttributionConfig& config) {
    std::optional<std::string> deviceId;
    try {
        deviceId = LoadOrCreateDeviceId();
    } catch (const std::exception& error) {
        // Without a kept identifier the service has none to report, as a real one before its first session.
        Engine::Log::Warning(std::string("attribution: no device identifier: ") + error.what());
    }
    std::lock_guard lock(mutex_);
    if (started_) {
        return;
    }
    started_ = true;
    deviceId_ = deviceId;
    worker_ = std::thread([this, changed = config.attributionChanged] {
        std::unique_lock waiting(mutex_);
        if (stopSignal_.wait_for(waiting, std::chrono::duration<double>(delaySeconds_),
                                 [this] { return stopping_; })) {
            return;
        }
        attribution_ = Platform::Attribution{trackerName_, std::nullopt, std::nullopt};
        const Platform::Attribution reported = *attribution_;
        if (changed) {
            post_([changed, reported] { changed(reported); });
        }
    });
}

}  // namespace CoinShell::Backends::Desktop
