// GTK and WebKit keep caches, website data and settings under the user's home and XDG folders. Each
// run of these tests gets folders of its own, made before the first test and removed after the last,
// so that the tests write nothing outside them.
#include <gtest/gtest.h>
#include <cstdlib>

#include <filesystem>
#include <string>
#include <system_error>

namespace {

class TemporaryHome : public ::testing::Environment {
public:
    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "coin-gtk-home-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        home_ = pattern;
        const std::pair<const char*, const char*> folders[] = {
            {"HOME", ""},
            {"XDG_CACHE_HOME", ".cache"},
            {"XDG_CONFIG_HOME", ".config"},
            {"XDG_DATA_HOME", ".local/share"},
            {"XDG_STATE_HOME", ".local/state"},
            {"XDG_RUNTIME_DIR", "runtime"},
        };
        for (const auto& [variable, folder] : folders) {
            const std::filesystem::path path = home_ / folder;
            std::filesystem::create_directories(path);
            std::filesystem::permissions(path, std::filesystem::perms::owner_all);
            setenv(variable, path.c_str(), 1);
        }
        // Services that the session bus starts keep the bus's own home: these tests ask for none of
        // them (no accessibility bus, settings in memory), and a shader cache would die with the folder.
        setenv("GTK_A11Y", "none", 1);
        setenv("NO_AT_BRIDGE", "1", 1);
        setenv("GSETTINGS_BACKEND", "memory", 1);
        setenv("MESA_SHADER_CACHE_DISABLE", "true", 1);
    }

    void TearDown() override {
        std::error_code ignored;
        std::filesystem::remove_all(home_, ignored);
    }

private:
    std::filesystem::path home_;
};

const auto* const REGISTERED = ::testing::AddGlobalTestEnvironment(new TemporaryHome);

}  // namespace
