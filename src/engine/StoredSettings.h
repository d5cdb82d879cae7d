#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/SettingsStore.h"

namespace CoinShell::Engine {

// Facade over the running engine's stored settings.
class StoredSettings {
public:
    static std::optional<std::string> GetString(const std::string& key,
                                                std::optional<std::string> fallback = std::nullopt);
    // The text under key in place, valid until the next change or view of the stored settings.
    static std::optional<std::string_view> ViewString(const std::string& key);
    // See SettingsStore::Revision.
    static std::uint64_t Revision();
    static bool HasKey(const std::string& key);
    static void SetString(const std::string& key, std::string value);
    static void DeleteKey(const std::string& key);
    static void Save();
};

}  // namespace CoinShell::Engine
