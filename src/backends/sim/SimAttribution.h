#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "platform/AttributionSdk.h"

namespace CoinShell::Backends::Sim {

// An attribution SDK whose identifiers the test sets and whose attribution callback it triggers,
// on the calling thread or on a thread of its own as a real SDK may.
class SimAttribution : public Platform::AttributionSdk {
public:
    void Start(const Platform::AttributionConfig& config) override;
    std::optional<std::string> GetAdid() override;
    std::optional<std::string> GetAdvertisingId() override;
    std::optional<Platform::Attribution> GetAttribution() override;

    void SetAdid(std::optional<std::string> adid);
    void SetAdvertisingId(std::optional<std::string> id);
    void SetAttribution(std::optional<Platform::Attribution> attribution);

    // Calls the attribution-changed callback with the current attribution.
    void DeliverAttribution();
    // The same from another thread, which is joined before this returns.
    void DeliverAttributionFromThread();

    bool IsStarted() const { return config_.has_value(); }
    int StartCount() const { return startCount_; }
    const std::optional<Platform::AttributionConfig>& Config() const { return config_; }

private:
    mutable std::mutex mutex_;
    std::optional<Platform::AttributionConfig> config_;
    int startCount_ = 0;
    std::optional<std::string> adid_;
    std::optional<std::string> advertisingId_;
    std::optional<Platform::Attribution> attribution_;
};

}  // namespace CoinShell::Backends::Sim
