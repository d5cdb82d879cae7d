#pragma once

#include <optional>
#include <string>

#include "platform/SettingsStore.h"

namespace Engine {

// Facade over the running engine's stored settings.
class StoredSettings {
public:
    static std::optional<std::string> GetString(const std::string& key,
                                                std::optional<std::string> fallback = std::nullopt);
    static bool HasKey(const std::string& key);
    static void SetString(const std::string& key, const std::string& value);
    static void DeleteKey(const std::string& key);
    static void Save();
};

}  // namespace Engine
