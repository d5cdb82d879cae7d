/*
 * Serves settings from a map in memory that starts as a copy of the disk's values. Writes and
 * deletes change the map alone, and a flush copies it whole to the shared disk, so a second store
 * over that disk sees only what was flushed. An armed failure is cleared as it is thrown, so it
 * hits one operation.
 */
#include "backends/sim/SimSettings.h"

#include <utility>

namespace CoinShell::Backends::Sim {

// Reads disk_ because the parameter is already moved from; this needs disk_ declared before
// memory_.
SimSettings::SimSettings(std::shared_ptr<SimDisk> disk) : disk_(std::move(disk)), memory_(disk_->values) {}

std::optional<std::string> SimSettings::ReadImpl(const std::string& key) {
    const std::optional<std::string_view> text = Find(key);
    return text ? std::optional<std::string>(*text) : std::nullopt;
}

std::optional<std::string_view> SimSettings::ViewImpl(const std::string& key) {
    return viewThroughReads_ ? Platform::SettingsStore::ViewImpl(key) : Find(key);
}

std::optional<std::string_view> SimSettings::Find(const std::string& key) {
    if (std::exchange(failRead_, false)) {
        throw Platform::SettingsError("simulated read failure");
    }
    auto it = memory_.find(key);
    if (it == memory_.end()) {
        return std::nullopt;
    }
    // The view points into the map's own string, so a write or delete of the key ends its use.
    return it->second;
}

void SimSettings::WriteImpl(const std::string& key, std::string value) {
    if (std::exchange(failWrite_, false)) {
        throw Platform::SettingsError("simulated write failure");
    }
    memory_[key] = std::move(value);
    if (std::exchange(failWriteAfter_, false)) {
        throw Platform::SettingsError("simulated write failure after the change");
    }
}

void SimSettings::DeleteImpl(const std::string& key) {
    if (std::exchange(failWrite_, false)) {
        throw Platform::SettingsError("simulated write failure");
    }
    memory_.erase(key);
    if (std::exchange(failWriteAfter_, false)) {
        throw Platform::SettingsError("simulated write failure after the change");
    }
}

void SimSettings::FlushImpl() {
    if (std::exchange(failFlush_, false)) {
        throw Platform::SettingsError("simulated flush failure");
    }
    disk_->values = memory_;
    ++disk_->flushCount;
}

}  // namespace CoinShell::Backends::Sim
