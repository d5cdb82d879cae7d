#pragma once

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "backends/desktop/TestStoreItem.h"

namespace CoinShell::App {

using Backends::Desktop::TestStoreItem;

// A configuration file that cannot be used; the text names the file and, where there is one, the key.
class ConfigError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Every setting of the scene. The defaults run the bundled page.
struct ShellConfig {
    std::string url = "index.html";
    float debugMargineLeft = 0;
    float debugMargineTop = 0;
    float debugMargineRight = 0;
    float debugMargineBottom = 0;
    std::string productIdGacha = "com.sorvani.coin.gacha";
    std::string productIdGacha10 = "com.sorvani.coin.gacha10";
    std::string productIdCampaignGacha10 = "com.sorvani.coin.campaign.gacha10";
    std::string sorvaniStoreUrl = "https://sorvani.example/app";
    // Web origins besides that of the page address whose pages may use the bridge, normalised to
    // "scheme://host:port".
    std::vector<std::string> trustedOrigins;
    // The schemes of the links the page may open, in small letters.
    std::vector<std::string> linkSchemes = {"http", "https", "sorv"};
    std::string attributionAppToken = "coinshell000";
    std::string attributionSceneName = "CoinGame";
    std::string attributionTrackerName = "Organic";
    double attributionDelaySeconds = 2;
    // Absent: a key extension is created once per installation and kept in the data folder.
    std::optional<std::string> lightKeyExtension;
    // Seconds a web address may take to load before the load counts as failed and is tried again.
    double loadTimeoutSeconds = 30;
    std::string networkNotice = "No network connection.\nThe game starts as soon as the network is back.";
    // Whether the page hides while no window of the shell is active, as on a phone; by default it
    // hides only while the shell is minimised or its window is hidden.
    bool hidePageWhenUnfocused = false;
    // The bundled page's products; a configured catalogue replaces the whole list.
    std::vector<TestStoreItem> catalogue = {
        {"com.sorvani.coin.gacha", "1 pull", "One pull of the Lucky Coin machine", 0.99, "$0.99", "USD",
         true},
        {"com.sorvani.coin.gacha10", "10 pulls", "Ten pulls of the Lucky Coin machine", 8.99, "$8.99", "USD",
         true},
        {"com.sorvani.coin.campaign.gacha10", "Festival 10", "Ten pulls of the Festival machine", 7.99,
         "$7.99", "USD", true},
    };
};

// The largest configuration file read (16 MiB); a larger one is refused before it is parsed.
inline constexpr std::size_t MAX_CONFIG_BYTES = 16 * 1024 * 1024;

// Reads a configuration file. Members that are left out keep their defaults; an unreadable or too
// large file, invalid JSON, a wrong type or an unknown key raise ConfigError.
ShellConfig LoadConfig(const std::filesystem::path& file);
ShellConfig ParseConfig(std::string_view text, const std::string& fileName);

// Every key that the reader knows, in the order it reads them, as dotted paths from the top level;
// "[]" stands for any item of an array ("store.catalogue[].id").
std::vector<std::string> ConfigKeys();

}  // namespace CoinShell::App
