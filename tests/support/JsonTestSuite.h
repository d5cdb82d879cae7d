#pragma once

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace TestSupport {

// One file of the public JSON parsing suite: its name says whether a conforming reader must accept
// it (y_), refuse it (n_) or may do either (i_).
struct JsonSuiteFile {
    std::string name;
    std::string text;
    char verdict() const { return name.empty() ? '?' : name[0]; }
};

// Whether COIN_TESTDATA names the shared test data folder: then a missing suite is a fault, not a
// reason to skip.
inline bool TestDataFolderIsSet() {
    const char* fromEnvironment = std::getenv("COIN_TESTDATA");
    return fromEnvironment && *fromEnvironment;
}

// The shared test data folder: COIN_TESTDATA from the environment, else the one the build was
// configured with.
inline std::filesystem::path TestDataFolder() {
    if (TestDataFolderIsSet()) {
        return std::getenv("COIN_TESTDATA");
    }
#ifdef COIN_TESTDATA_DIR
    return COIN_TESTDATA_DIR;
#else
    return "../shared/testdata";
#endif
}

inline constexpr const char* JSON_SUITE_MISSING =
    "JSON parsing suite not found: set COIN_TESTDATA to run these";

// Every file of a folder, sorted by name; empty when the folder is missing.
inline std::vector<JsonSuiteFile> LoadJsonFolder(const std::filesystem::path& folder) {
    std::vector<JsonSuiteFile> files;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        if (!entry.is_regular_file()) {
            continue;
        }
        std::ifstream in(entry.path(), std::ios::binary);
        files.push_back({entry.path().filename().string(),
                         std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>())});
    }
    std::sort(files.begin(), files.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
    return files;
}

// Every file of the public suite's test_parsing folder; empty when the folder is missing.
inline std::vector<JsonSuiteFile> LoadJsonParsingSuite() {
    return LoadJsonFolder(TestDataFolder() / "json-test-suite" / "test_parsing");
}

// The project's own corpus of bad JSON (tests/data/bad-json, named as the public suite names its
// files), with the huge texts made here rather than kept in the tree.
inline std::vector<JsonSuiteFile> LoadOwnBadJsonCorpus() {
    auto files = LoadJsonFolder(std::filesystem::path(COIN_TEST_SOURCE_DIR) / "data" / "bad-json");
    const std::string big(4 << 20, 'k');
    files.push_back({"n_huge_unterminated_key", R"({"key":")" + big});
    files.push_back({"n_huge_unclosed_value", R"({"key":"K","value":[)" + std::string(1 << 20, '7')});
    files.push_back({"y_huge_key", R"({"key":")" + big + R"(","value":[]})"});
    files.push_back({"y_huge_product_id", R"({"productId":")" + big + R"(","gachaId":1})"});
    return files;
}

}  // namespace TestSupport
