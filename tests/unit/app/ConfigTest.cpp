/*
 * Tests the configuration reader and two helpers for command line options. Most tests hand JSON
 * text straight to ParseConfig and compare the settings, or the full error message, with what is
 * expected. Two tests go through LoadConfig with real paths, to cover the size limit and files
 * that cannot be read. The last two check how a safe area is parsed and how an application id
 * follows from a data folder.
 */
#include "Config.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include <gio/gio.h>
#include "Options.h"

namespace fs = std::filesystem;
using namespace CoinShell::App;

namespace {

// Turns the outcome into text, so a table of cases can compare whole messages. The path is only a
// label for the message and is not opened. Text that is accepted gives "no error", which matches
// none of the expected messages; an exception of another type is not caught and fails the test.
std::string ErrorOf(const std::string& text) {
    try {
        ParseConfig(text, "/etc/c.json");
    } catch (const ConfigError& error) {
        return error.what();
    }
    return "no error";
}

TEST(ConfigTest, ReadsEverySettingAndKeepsDefaultsForTheRest) {
    const ShellConfig config = ParseConfig(R"({
        "Url": "https://game.example/coin",
        "debugMargine": {"left": 1.5, "bottom": 4},
        "productIds": {"PRODUCT_ID_GACHA": "a.b.one", "PRODUCT_ID_GACHA_10": "a.b.ten",
                       "PRODUCT_ID_CAMPAIGN_GACHA10": "a.b.camp"},
        "SorvaniStoreUrl": "https://store.example/sorvani",
        "attribution": {"appToken": "abcdefghijkl", "sceneName": "Coin", "trackerName": "Campaign",
                        "reportDelaySeconds": 0.5},
        "lightKeyExtension": "0123456789abcdef",
        "networkNotice": "Offline",
        "hidePageWhenUnfocused": true,
        "store": {"catalogue": [{"id": "a.b.one", "title": "One", "description": "d", "priceAmount": 1.99,
                                 "formattedPrice": "$1.99", "currency": "USD", "available": false}]}
    })",
                                           "c.json");
    EXPECT_EQ(config.url, "https://game.example/coin");
    EXPECT_FLOAT_EQ(config.debugMargineLeft, 1.5f);
    // The JSON gives only left and bottom, so a partly filled object leaves its other sides at
    // their defaults.
    EXPECT_FLOAT_EQ(config.debugMargineTop, 0.0f);
    EXPECT_FLOAT_EQ(config.debugMargineBottom, 4.0f);
    EXPECT_EQ(config.productIdGacha, "a.b.one");
    EXPECT_EQ(config.productIdGacha10, "a.b.ten");
    EXPECT_EQ(config.productIdCampaignGacha10, "a.b.camp");
    EXPECT_EQ(config.sorvaniStoreUrl, "https://store.example/sorvani");
    EXPECT_EQ(config.attributionAppToken, "abcdefghijkl");
    EXPECT_EQ(config.attributionSceneName, "Coin");
    EXPECT_EQ(config.attributionTrackerName, "Campaign");
    EXPECT_DOUBLE_EQ(config.attributionDelaySeconds, 0.5);
    EXPECT_EQ(config.lightKeyExtension, "0123456789abcdef");
    EXPECT_EQ(config.networkNotice, "Offline");
    EXPECT_TRUE(config.hidePageWhenUnfocused);
    ASSERT_EQ(config.catalogue.size(), 1u);
    EXPECT_EQ(config.catalogue[0].formattedPrice, "$1.99");
    EXPECT_DOUBLE_EQ(config.catalogue[0].priceAmount, 1.99);
    EXPECT_FALSE(config.catalogue[0].available);

    // An empty object is a valid configuration, and every setting then has its default.
    const ShellConfig defaults = ParseConfig("{}", "c.json");
    EXPECT_EQ(defaults.url, "index.html");
    EXPECT_EQ(defaults.attributionTrackerName, "Organic");
    // A key that was not given is told apart from any text by having no value at all.
    EXPECT_EQ(defaults.lightKeyExtension, std::nullopt);
    EXPECT_FALSE(defaults.hidePageWhenUnfocused);
    ASSERT_EQ(defaults.catalogue.size(), 3u);
    // The default catalogue must sell the product the campaign id names, so the two defaults have
    // to change together.
    EXPECT_EQ(defaults.catalogue[2].id, defaults.productIdCampaignGacha10);
    // An empty list that is given means no products; it does not fall back to the default three.
    EXPECT_TRUE(ParseConfig(R"({"store": {"catalogue": []}})", "c.json").catalogue.empty());
}

TEST(ConfigTest, ABrokenFileIsNamedWithTheKeyAtFault) {
    // Each pair is a JSON text and the full message it must cause. The key is given as a path with
    // dots and indexes from zero, so a fault in the second product reads store.catalogue[1]. Types
    // are not converted: "2" is not a number and 1 is not true. Key names are matched by case, so
    // apptoken is unknown where appToken is read.
    const std::pair<const char*, const char*> cases[] = {
        {R"({"Url": 5})", "configuration file /etc/c.json: key 'Url': expected a text"},
        {R"({"Colour": "red"})", "configuration file /etc/c.json: key 'Colour': unknown key"},
        {R"({"attribution": {"apptoken": "x"}})",
         "configuration file /etc/c.json: key 'attribution.apptoken': unknown key"},
        {R"({"attribution": {"reportDelaySeconds": "2"}})",
         "configuration file /etc/c.json: key 'attribution.reportDelaySeconds': expected a number"},
        {R"({"debugMargine": [0, 0, 0, 0]})",
         "configuration file /etc/c.json: key 'debugMargine': expected an object"},
        {R"({"store": {"catalogue": [{"id": "a"}, {"id": "b", "available": "yes"}]}})",
         "configuration file /etc/c.json: key 'store.catalogue[1].available': expected true or false"},
        {R"({"store": {"catalogue": [{"title": "no id"}]}})",
         "configuration file /etc/c.json: key 'store.catalogue[0].id': expected a product identifier"},
        {R"({"lightKeyExtension": "short"})",
         "configuration file /etc/c.json: key 'lightKeyExtension': expected 16 printable ASCII characters"},
        {R"({"hidePageWhenUnfocused": 1})",
         "configuration file /etc/c.json: key 'hidePageWhenUnfocused': expected true or false"},
        {R"([1, 2])", "configuration file /etc/c.json: key '(top level)': expected an object"},
        {R"({"trustedOrigins": ["https://a.example", "https://a.example/index.html"]})",
         "configuration file /etc/c.json: key 'trustedOrigins[1]': expected an origin such as "
         "https://game.example or http://127.0.0.1:8000"},
        {R"({"trustedOrigins": [5]})",
         "configuration file /etc/c.json: key 'trustedOrigins[0]': expected an origin such as "
         "https://game.example or http://127.0.0.1:8000"},
        {R"({"trustedOrigins": "https://a.example"})",
         "configuration file /etc/c.json: key 'trustedOrigins': expected an array"},
        {R"({"linkSchemes": ["https", "java script"]})",
         "configuration file /etc/c.json: key 'linkSchemes[1]': expected a scheme name such as https"},
    };
    for (const auto& [text, message] : cases) {
        EXPECT_EQ(ErrorOf(text), message) << text;
    }
    // Only the start is compared, since what follows describes the syntax error and depends on the
    // JSON parser.
    EXPECT_TRUE(ErrorOf("{\"Url\": ").starts_with("configuration file /etc/c.json: not valid JSON: "))
        << ErrorOf("{");
}

TEST(ConfigTest, TrustedOriginsAndLinkSchemesAreReadInOneForm) {
    const ShellConfig config = ParseConfig(
        R"({"trustedOrigins": ["HTTPS://WWW.Game.Example", "http://127.0.0.1:8000/"],
            "linkSchemes": ["HTTPS", "sorv"]})",
        "c.json");
    EXPECT_EQ(config.trustedOrigins,
              (std::vector<std::string>{"https://www.game.example:443", "http://127.0.0.1:8000"}));
    // A given list replaces the default schemes: http is missing here though it is among the
    // defaults. Case is lowered and the order is kept.
    EXPECT_EQ(config.linkSchemes, (std::vector<std::string>{"https", "sorv"}));
    const ShellConfig defaults = ParseConfig("{}", "c.json");
    EXPECT_TRUE(defaults.trustedOrigins.empty());
    EXPECT_EQ(defaults.linkSchemes, (std::vector<std::string>{"http", "https", "sorv"}));
}

TEST(ConfigTest, AFileOverTheSizeLimitIsRefusedUnread) {
    // The process id keeps test runs that go on at the same time from sharing the file.
    const fs::path big = fs::temp_directory_path() / ("coin-big-" + std::to_string(getpid()) + ".json");
    {
        // Valid JSON up to the limit and one byte past it.
        std::ofstream out(big, std::ios::binary);
        // Two braces and MAX_CONFIG_BYTES - 2 spaces make exactly the limit. The scope closes the
        // stream, so all bytes are in the file before it is loaded.
        out << '{' << std::string(MAX_CONFIG_BYTES - 2, ' ') << '}';
    }
    // The limit itself is still allowed; only a larger file is refused.
    EXPECT_NO_THROW(LoadConfig(big));
    // The unnamed stream closes at the end of the statement. A space after the closing brace is
    // still valid JSON, so the size is the only reason left to refuse the file.
    std::ofstream(big, std::ios::binary | std::ios::app) << ' ';
    const std::string refused = ": larger than the limit of 16777216 bytes (16 MiB)";
    // /dev/zero reports a size of zero but never ends, so a check of the reported size alone would
    // not stop the read; the bytes read must be limited too.
    for (const fs::path& file : {big, fs::path("/dev/zero")}) {
        try {
            LoadConfig(file);
            // Records the failure without leaving the test, so the other file is still tried and
            // the large one is removed below.
            ADD_FAILURE() << file << " was read";
        } catch (const ConfigError& error) {
            EXPECT_EQ(std::string(error.what()), "configuration file " + file.string() + refused);
        }
    }
    fs::remove(big);
}

TEST(ConfigTest, AnUnreadableFileIsNamed) {
    const fs::path missing =
        fs::temp_directory_path() / ("coin-missing-" + std::to_string(getpid()) + ".json");
    try {
        LoadConfig(missing);
        FAIL() << "a missing file was read";
    } catch (const ConfigError& error) {
        EXPECT_EQ(std::string(error.what()),
                  "configuration file " + missing.string() + ": cannot read: No such file or directory");
    }
    try {
        // On Linux a folder can be opened for reading and only the read itself fails, so a
        // successful open does not prove that the file is readable.
        LoadConfig(fs::temp_directory_path());
        FAIL() << "a folder was read";
    } catch (const ConfigError& error) {
        EXPECT_EQ(std::string(error.what()), "configuration file " + fs::temp_directory_path().string() +
                                                 ": cannot read: Is a directory");
    }
}

TEST(OptionsTest, SafeAreaInsetsAreFourWholeNumbers) {
    // The order is left, top, right, bottom. The extra parentheses keep the macro from taking the
    // commas within the braces as separators of its arguments.
    EXPECT_EQ(ParseSafeArea("0,96,0,48"), (SafeAreaInsets{0, 96, 0, 48}));
    // The whole text must match: too few or too many numbers, a minus sign, letters and a space
    // anywhere are all refused, not skipped or cut off.
    for (const char* bad : {"", "1,2,3", "1,2,3,4,5", "1,2,3,-4", "1, 2,3,4", "a,b,c,d", "1,2,3,4 "}) {
        EXPECT_EQ(ParseSafeArea(bad), std::nullopt) << bad;
    }
}

TEST(OptionsTest, EachDataFolderIsAnInstanceOfItsOwn) {
    EXPECT_EQ(ApplicationIdFor(std::nullopt), "dev.coinshell.CoinShell");
    EXPECT_NE(ApplicationIdFor("/tmp/a"), ApplicationIdFor("/tmp/b"));
    // The id must be the same each time for the same folder, or a second start could not find the
    // instance already running.
    EXPECT_EQ(ApplicationIdFor("/tmp/a"), ApplicationIdFor("/tmp/a"));
    // A slash is not allowed in an application id, so the folder's path cannot simply be appended
    // to it.
    EXPECT_TRUE(g_application_id_is_valid(ApplicationIdFor("/tmp/a").c_str()));
}

}  // namespace
