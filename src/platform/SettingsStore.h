#pragma once

#include <optional>
#include <stdexcept>
#include <string>

namespace Engine {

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
    bool HasKey(const std::string& key) { return ReadImpl(key).has_value(); }
    void SetString(const std::string& key, const std::string& value) { WriteImpl(key, value); }
    void DeleteKey(const std::string& key) { DeleteImpl(key); }
    // Makes every change since the last flush persistent, all or nothing.
    void Flush() { FlushImpl(); }

protected:
    virtual std::optional<std::string> ReadImpl(const std::string& key) = 0;
    virtual void WriteImpl(const std::string& key, const std::string& value) = 0;
    virtual void DeleteImpl(const std::string& key) = 0;
    virtual void FlushImpl() = 0;
};

}  // namespace Engine
