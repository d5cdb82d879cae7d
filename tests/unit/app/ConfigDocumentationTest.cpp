// docs/configuration.md against the configuration reader: every key the reader knows is documented,
// every documented key is read, and the documented defaults are the reader's.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "Config.h"

using namespace CoinShell::App;

namespace {

// The path starts from the source folder set at build time, so the working directory does not
// matter. The check is an EXPECT because googletest's ASSERT macros cannot be used in a function
// that returns a value; an unreadable file gives empty text.
std::string Documentation() {
    std::ifstream in(std::string(COIN_SOURCE_DIR) + "/docs/configuration.md");
    EXPECT_TRUE(in) << "cannot read docs/configuration.md";
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Drops the leading bar, splits at the others and trims spaces: "| a | b |" gives "a" and "b",
// with no empty cell after the last bar. The row must not be empty. A bar inside a cell splits it
// too, even between backquotes.
std::vector<std::string> Cells(const std::string& row) {
    std::vector<std::string> cells;
    std::stringstream in(row.substr(1));
    std::string cell;
    while (std::getline(in, cell, '|')) {
        // For a blank cell the search finds nothing and the whole cell is erased; the next line
        // then gets npos + 1, which is 0, and leaves it empty.
        cell.erase(0, cell.find_first_not_of(' '));
        cell.erase(cell.find_last_not_of(' ') + 1);
        cells.push_back(cell);
    }
    return cells;
}

// The rows of every table whose header's first column is the given title.
std::vector<std::vector<std::string>> TableRows(const std::string& text, const std::string& firstTitle) {
    std::vector<std::vector<std::string>> rows;
    std::stringstream lines(text);
    std::string line;
    bool inTable = false;
    bool header = false;
    while (std::getline(lines, line)) {
        // A line that does not begin with a bar ends the table, so the next line with a bar is
        // taken as a new header. An indented table is not seen.
        if (!line.starts_with("|")) {
            inTable = false;
            continue;
        }
        if (!inTable) {
            inTable = true;
            // The title is compared as written, backquotes included. Tables with another title are
            // walked through but give no rows; several with the same title are joined in order.
            header = Cells(line).at(0) == firstTitle;
            continue;
        }
        // The separator must start with "|---" without a space, or it would be returned as a row.
        if (header && !line.starts_with("|---")) {
            rows.push_back(Cells(line));
        }
    }
    return rows;
}

// Removes one pair of backquotes, so `Url` in backquotes becomes Url; other text comes back
// unchanged. The size check keeps a lone backquote from counting as both ends of a pair.
std::string Unquoted(const std::string& cell) {
    return cell.size() >= 2 && cell.front() == '`' && cell.back() == '`' ? cell.substr(1, cell.size() - 2)
                                                                         : cell;
}

TEST(ConfigDocumentation, ListsEveryKeyTheReaderKnowsAndNoOther) {
    const std::vector<std::string> read = ConfigKeys();
    // Without this floor, two empty lists would agree and the test would check nothing.
    ASSERT_GE(read.size(), 20u);
    std::set<std::string> documented;
    for (const auto& row : TableRows(Documentation(), "key")) {
        documented.insert(Unquoted(row.at(0)));
        // The five cells are the key followed by the four the message names. A wrong count does
        // not stop the loop, so one run reports every bad row.
        EXPECT_EQ(row.size(), 5u) << "docs/configuration.md: the row of '" << row.at(0)
                                  << "' needs a type, a default, an example and what it sets";
    }
    // The two loops check opposite directions: this one finds keys the document lacks, the next
    // finds keys the reader lacks.
    for (const auto& key : read) {
        EXPECT_TRUE(documented.count(key))
            << "key '" << key << "' is read by app/Config.cpp but missing from docs/configuration.md";
    }
    for (const auto& key : documented) {
        EXPECT_NE(std::find(read.begin(), read.end(), key), read.end())
            << "key '" << key << "' is listed in docs/configuration.md but app/Config.cpp does not read it";
    }
}

TEST(ConfigDocumentation, TheDefaultCatalogueIsTheReadersDefault) {
    const auto rows = TableRows(Documentation(), "`id`");
    const ShellConfig defaults;
    // Must stop the test on a mismatch, because the loop uses one index for both lists.
    ASSERT_EQ(rows.size(), defaults.catalogue.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        const auto& item = defaults.catalogue[i];
        SCOPED_TRACE(item.id);
        std::ostringstream price;
        // Stream output drops trailing zeros, so a price of 120.0 has to stand in the table as 120
        // and 1.50 as 1.5.
        price << item.priceAmount;
        // Whole rows are compared, so a row needs exactly these seven cells in this order, written
        // without backquotes.
        EXPECT_EQ(rows[i], (std::vector<std::string>{item.id, item.title, item.description, price.str(),
                                                     item.formattedPrice, item.currency,
                                                     item.available ? "true" : "false"}));
    }
}

// The complete file of the document is read without an error and holds the defaults.
TEST(ConfigDocumentation, TheCompleteFileReadsAsTheDefaults) {
    const std::string text = Documentation();
    // The first json block of the document is taken, so the complete file has to come before any
    // other json example.
    const auto start = text.find("```json\n");
    ASSERT_NE(start, std::string::npos);
    // The opening mark with its line break is 8 characters long; searching after it keeps the
    // opening backquotes from being found as the closing ones.
    const auto end = text.find("```", start + 8);
    const ShellConfig read = ParseConfig(text.substr(start + 8, end - start - 8), "docs/configuration.md");
    const ShellConfig defaults;
    // The settings are compared one by one, so a setting added to ShellConfig is checked only once
    // it gets a line here.
    EXPECT_EQ(read.url, defaults.url);
    EXPECT_EQ(read.debugMargineLeft, defaults.debugMargineLeft);
    EXPECT_EQ(read.debugMargineTop, defaults.debugMargineTop);
    EXPECT_EQ(read.debugMargineRight, defaults.debugMargineRight);
    EXPECT_EQ(read.debugMargineBottom, defaults.debugMargineBottom);
    EXPECT_EQ(read.networkNotice, defaults.networkNotice);
    EXPECT_EQ(read.productIdGacha, defaults.productIdGacha);
    EXPECT_EQ(read.productIdGacha10, defaults.productIdGacha10);
    EXPECT_EQ(read.productIdCampaignGacha10, defaults.productIdCampaignGacha10);
    EXPECT_EQ(read.sorvaniStoreUrl, defaults.sorvaniStoreUrl);
    EXPECT_EQ(read.attributionAppToken, defaults.attributionAppToken);
    EXPECT_EQ(read.attributionSceneName, defaults.attributionSceneName);
    EXPECT_EQ(read.attributionTrackerName, defaults.attributionTrackerName);
    EXPECT_EQ(read.attributionDelaySeconds, defaults.attributionDelaySeconds);
    ASSERT_EQ(read.catalogue.size(), defaults.catalogue.size());
    for (size_t i = 0; i < read.catalogue.size(); ++i) {
        EXPECT_EQ(read.catalogue[i].id, defaults.catalogue[i].id);
        EXPECT_EQ(read.catalogue[i].title, defaults.catalogue[i].title);
        EXPECT_EQ(read.catalogue[i].description, defaults.catalogue[i].description);
        EXPECT_EQ(read.catalogue[i].priceAmount, defaults.catalogue[i].priceAmount);
        EXPECT_EQ(read.catalogue[i].formattedPrice, defaults.catalogue[i].formattedPrice);
        EXPECT_EQ(read.catalogue[i].currency, defaults.catalogue[i].currency);
        EXPECT_EQ(read.catalogue[i].available, defaults.catalogue[i].available);
    }
}

std::string SourceFile(const std::string& name) {
    std::ifstream in(std::string(COIN_SOURCE_DIR) + "/" + name);
    EXPECT_TRUE(in) << "cannot read " << name;
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The bridge guide's table of trustedOrigins entries says what the reader makes of each.
TEST(ConfigDocumentation, TrustedOriginsTableIsTheReaders) {
    const auto rows = TableRows(SourceFile("docs/bridge.md"), "`trustedOrigins` entry");
    // If the table's header were reworded, no rows would be found and the loop would pass without
    // checking any.
    ASSERT_GE(rows.size(), 6u) << "docs/bridge.md lacks the table of trustedOrigins entries";
    for (const auto& row : rows) {
        const std::string entry = Unquoted(row.at(0));
        SCOPED_TRACE(entry);
        // The entry goes into the JSON text without escaping, so the table's entries must not hold
        // quotes or backslashes.
        const std::string text = R"({"trustedOrigins": [")" + entry + R"("]})";
        // The second cell chooses the check: this exact wording means the entry must be refused,
        // anything else is the form in which the reader must keep the origin.
        if (row.at(1) == "a configuration error") {
            EXPECT_THROW(ParseConfig(text, "docs/bridge.md"), ConfigError);
        } else {
            const ShellConfig read = ParseConfig(text, "docs/bridge.md");
            ASSERT_EQ(read.trustedOrigins.size(), 1u);
            EXPECT_EQ(read.trustedOrigins[0], Unquoted(row.at(1)));
        }
    }
}

// The Star Shop's configuration, shown in the bridge guide, is a valid file of its own products.
TEST(ConfigDocumentation, TheStarShopConfigurationReads) {
    const ShellConfig read = ParseConfig(SourceFile("examples/page/coin-shell.json"), "coin-shell.json");
    EXPECT_EQ(read.productIdGacha, "com.example.starshop.coins100");
    // The file's catalogue replaces the built-in products and is not added to them.
    ASSERT_EQ(read.catalogue.size(), 4u);
    EXPECT_FALSE(read.catalogue[2].available);
    EXPECT_EQ(read.trustedOrigins, std::vector<std::string>{"http://localhost:8000"});
}

}  // namespace
