/*
 * Holds the fixed table of imitated screens and turns command-line text into insets and an
 * application identifier. The lookup and the list of names walk the same table, so a preset added
 * there is found and listed without another change.
 */
#include "Options.h"

#include <charconv>
#include <cstdio>
#include <functional>

namespace CoinShell::App {

const std::vector<DevicePreset>& DevicePresets() {
    static const std::vector<DevicePreset> presets = {
        {"pixel-7", 412, 915, {0, 45, 0, 24}},
        {"iphone-15", 393, 852, {0, 59, 0, 34}},
        {"galaxy-s23", 360, 780, {0, 34, 0, 16}},
        {"iphone-se", 375, 667, {0, 20, 0, 0}},
    };
    return presets;
}

// The result points into the static table, so it stays valid for the rest of the run and the
// caller must not delete it.
const DevicePreset* FindDevicePreset(const std::string& name) {
    for (const auto& preset : DevicePresets()) {
        if (name == preset.name) {
            return &preset;
        }
    }
    return nullptr;
}

std::string DevicePresetNames() {
    std::string names;
    for (const auto& preset : DevicePresets()) {
        names += names.empty() ? preset.name : std::string(", ") + preset.name;
    }
    return names;
}

std::optional<SafeAreaInsets> ParseSafeArea(const std::string& text) {
    int values[4];
    const char* cursor = text.data();
    const char* end = text.data() + text.size();
    for (int i = 0; i < 4; ++i) {
        auto [next, error] = std::from_chars(cursor, end, values[i]);
        // An overflowing number comes back as an error, while a minus sign is parsed, hence the
        // second test. No blanks are skipped, so "0, 45,0,24" fails at its second number.
        if (error != std::errc() || values[i] < 0) {
            return std::nullopt;
        }
        cursor = next;
        if (i < 3) {
            if (cursor == end || *cursor != ',') {
                return std::nullopt;
            }
            ++cursor;
        }
    }
    // Text left after the fourth number refuses the whole value: "0,45,0,24px" stops at the "p".
    if (cursor != end) {
        return std::nullopt;
    }
    return SafeAreaInsets{values[0], values[1], values[2], values[3]};
}

std::string ApplicationIdFor(const std::optional<std::string>& dataDir) {
    std::string id = "dev.coinshell.CoinShell";
    if (dataDir) {
        char hash[24];
        // The dot, the "D" and 16 hex digits take 18 characters, which fit the buffer with their
        // terminator. The letter keeps this part of the name from starting with a digit, which
        // D-Bus does not allow. The hash is of the text, so two spellings of one folder give
        // different identifiers.
        std::snprintf(hash, sizeof hash, ".D%016zx", std::hash<std::string>{}(*dataDir));
        id += hash;
    }
    return id;
}

}  // namespace CoinShell::App
