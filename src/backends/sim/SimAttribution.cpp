/*
 * Keeps the attribution values a test sets behind one mutex and hands out copies of them. Start
 * stores the config that carries the callback; until then a delivery does nothing, though values
 * set earlier are kept.
 */
#include "backends/sim/SimAttribution.h"

namespace CoinShell::Backends::Sim {

void SimAttribution::Start(const Platform::AttributionConfig& config) {
    std::lock_guard lock(mutex_);
    config_ = config;
    ++startCount_;
}

std::optional<std::string> SimAttribution::GetAdid() {
    std::lock_guard lock(mutex_);
    return adid_;
}

std::optional<std::string> SimAttribution::GetAdvertisingId() {
    std::lock_guard lock(mutex_);
    return advertisingId_;
}

std::optional<Platform::Attribution> SimAttribution::GetAttribution() {
    std::lock_guard lock(mutex_);
    return attribution_;
}

void SimAttribution::SetAdid(std::optional<std::string> adid) {
    std::lock_guard lock(mutex_);
    adid_ = std::move(adid);
}

void SimAttribution::SetAdvertisingId(std::optional<std::string> id) {
    std::lock_guard lock(mutex_);
    advertisingId_ = std::move(id);
}

void SimAttribution::SetAttribution(std::optional<Platform::Attribution> attribution) {
    std::lock_guard lock(mutex_);
    attribution_ = std::move(attribution);
}

void SimAttribution::DeliverAttribution() {
    std::function<void(const Platform::Attribution&)> callback;
    Platform::Attribution current;
    {
        // Callback and value are copied under the lock but used after it is released: the mutex is
        // not recursive, so a callback that calls a getter here would otherwise deadlock.
        std::lock_guard lock(mutex_);
        if (!config_ || !config_->attributionChanged) {
            return;
        }
        callback = config_->attributionChanged;
        current = attribution_.value_or(Platform::Attribution{});
    }
    callback(current);
}

void SimAttribution::DeliverAttributionFromThread() {
    std::thread worker([this] { DeliverAttribution(); });
    // Joining keeps this object alive for the worker and means the callback has returned before
    // the caller goes on.
    worker.join();
}

}  // namespace CoinShell::Backends::Sim
