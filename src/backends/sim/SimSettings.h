#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/SettingsStore.h"

namespace CoinShell::Backends::Sim {

// What survives a simulated restart: the flushed settings.
struct SimDisk {
    std::map<std::string, std::string> values;
    int flushCount = 0;
};

// In-memory stored settings over a SimDisk, with injectable failures.
class SimSettings : public Platform::SettingsStore {
public:
    explicit SimSettings(std::shared_ptr<SimDisk> disk = std::make_shared<SimDisk>());

    // The next read (or view), write (set or delete) or flush raises a SettingsError.
    void FailNextRead() { failRead_ = true; }
    void FailNextWrite() { failWrite_ = true; }
    void FailNextFlush() { failFlush_ = true; }
    // The next write (set or delete) changes memory, then raises a SettingsError.
    void FailNextWriteAfterChange() { failWriteAfter_ = true; }
    // Views go through reads and the copy the base class keeps, as in a store without a view of its
    // own.
    void ViewThroughReads() { viewThroughReads_ = true; }
    // Disarms the failures that no operation took.
    void ClearFailures() { failRead_ = failWrite_ = failFlush_ = failWriteAfter_ = false; }

    const std::map<std::string, std::string>& Memory() const { return memory_; }
    SimDisk& Disk() { return *disk_; }

protected:
    std::optional<std::string> ReadImpl(const std::string& key) override;
    void WriteImpl(const std::string& key, std::string value) override;
    void DeleteImpl(const std::string& key) override;
    void FlushImpl() override;
    std::optional<std::string_view> ViewImpl(const std::string& key) override;

private:
    // The stored text in memory, or none; raises the armed read failure.
    std::optional<std::string_view> Find(const std::string& key);

    std::shared_ptr<SimDisk> disk_;
    std::map<std::string, std::string> memory_;
    bool failRead_ = false;
    bool failWrite_ = false;
    bool failFlush_ = false;
    bool failWriteAfter_ = false;
    bool viewThroughReads_ = false;
};

}  // namespace CoinShell::Backends::Sim
