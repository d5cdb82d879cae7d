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

// The shared test data folder: COIN_TESTDATA from the environment, else the one the build was
// configured with.
inline std::filesystem::path TestDataFolder() {
    if (const char* fromEnvironment = std::getenv("COIN_TESTDATA"); fromEnvironment && *fromEnvironment) {
        return fromEnvironment;
    }
#ifdef COIN_TESTDATA_DIR
    return COIN_TESTDATA_DIR;
#else
    return "../shared/testdata";
#endif
}

// Every file of the suite's test_parsing folder, sorted by name; empty when the folder is missing.
inline std::vector<JsonSuiteFile> LoadJsonParsingSuite() {
    std::vector<JsonSuiteFile> files;
    std::filesystem::path folder = TestDataFolder() / "json-test-suite" / "test_parsing";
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

}  // namespace TestSupport
