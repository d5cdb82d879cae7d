#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

namespace CoinShell::Platform {

// A failure of the stored settings (a read, a write or a flush that the backend could not do).
class SettingsError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Persistent text values under text keys. Changes live in memory until Flush writes them.
// Backends implement the hooks; failures are raised as SettingsError.
class SettingsStore {
public:
    virtual ~SettingsStore() = default;

    // The text under key, or fallback (which may be absent) when the key is missing.
    std::optional<std::string> GetString(const std::string& key,
                                         std::optional<std::string> fallback = std::nullopt) {
        auto value = ReadImpl(key);
        return value ? value : fallback;
    }
    // The text under key where the store keeps it, or none when the key is missing. The view holds
    // until the next set, delete or view of this store.
    std::optional<std::string_view> ViewString(const std::string& key) { return ViewImpl(key); }
    bool HasKey(const std::string& key) { return ReadImpl(key).has_value(); }
    // The value is taken whole, so a text made for the store (a save of megabytes) moves into it.
    void SetString(const std::string& key, std::string value) {
        Advance();
        WriteImpl(key, std::move(value));
    }
    void DeleteKey(const std::string& key) {
        Advance();
        DeleteImpl(key);
    }
    // Makes every change since the last flush persistent, all or nothing.
    void Flush() {
        try {
            FlushImpl();
        } catch (...) {
            flushFailed_ = true;
            throw;
        }
        flushFailed_ = false;
    }
    // Whether the last flush failed, so that changes wait in memory for one that succeeds (a full disk
    // may have room again later).
    bool FlushFailed() const { return flushFailed_; }

    // Changes with every set or delete of any key, whether it changed a value, failed part way or
    // wrote the text that was there, and is never the same in two stores of this process: two reads
    // of one store under the same revision saw the same texts. A flush leaves it as it is.
    std::uint64_t Revision() const { return revision_; }

protected:
    virtual std::optional<std::string> ReadImpl(const std::string& key) = 0;
    virtual void WriteImpl(const std::string& key, std::string value) = 0;
    virtual void DeleteImpl(const std::string& key) = 0;
    virtual void FlushImpl() = 0;
    // A store that keeps its texts in memory hands out a view of them; this one keeps a copy of the
    // text read last.
    virtual std::optional<std::string_view> ViewImpl(const std::string& key) {
        viewed_ = ReadImpl(key);
        return viewed_ ? std::optional<std::string_view>(*viewed_) : std::nullopt;
    }

private:
    // One sequence for every store, so that a store opened again does not repeat an old revision.
    static std::uint64_t NextRevision() {
        static std::atomic<std::uint64_t> next{1};
        return next.fetch_add(1, std::memory_order_relaxed);
    }
    void Advance() { revision_ = NextRevision(); }

    std::uint64_t revision_ = NextRevision();
    bool flushFailed_ = false;
    std::optional<std::string> viewed_;
};

}  // namespace CoinShell::Platform
