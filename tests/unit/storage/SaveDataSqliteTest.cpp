/*
 * Runs SaveData against a real SQLite settings file that starts out damaged. SaveData's calls name
 * no engine, so they go to the one currently constructed, and the test replaces that engine
 * halfway to act out a restart.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <optional>

#include "backends/desktop/SqliteSettings.h"
#include "backends/sim/SimEngine.h"
#include "storage/Game.h"
#include "storage/SaveData.h"
#include "unit/backends/desktop/TempFolder.h"

using namespace CoinShell;

namespace {

using Sorvani::MiniGame::Coin::SaveData;
namespace Game = Sorvani::MiniGame::Coin::Game;

// The sim engine with the real SQLite settings in place of the simulated ones.
struct SqliteEngine : Backends::Sim::SimEngine {
    explicit SqliteEngine(const std::filesystem::path& folder) : sqlite(folder) {}
    Platform::SettingsStore& GetSettings() override { return sqlite; }
    Backends::Desktop::SqliteSettings sqlite;
};

TEST(SaveDataSqliteTest, ADamagedFileGivesAnAbsentSaveAndSavingWorksAgain) {
    TempFolder folder;
    // The temporary stream closes at the end of this statement, so the 3000 bytes are on disk
    // before the engine opens the file.
    std::ofstream(folder.Path() / Backends::Desktop::SqliteSettings::FILE_NAME) << std::string(3000, 'z');
    {
        SqliteEngine engine(folder.Path());
        EXPECT_EQ(engine.log.CountLevel(Platform::LogLevel::Error), 1u);
        EXPECT_FALSE(
            SaveData::Get<std::optional<Game::SaveData>>(SaveData::Key::Config, std::nullopt).has_value());
        SaveData::Set(SaveData::Key::Config, Game::SaveData{"abc"});
        SaveData::Write();
    }
    SqliteEngine engine(folder.Path());
    // An empty log shows that the first run left a database that opens normally.
    EXPECT_TRUE(engine.log.Entries().empty());
    EXPECT_EQ(engine.sqlite.GetString("Config"), R"({"json":"abc"})");
    EXPECT_EQ(SaveData::Get(SaveData::Key::Config, Game::SaveData{}).json, "abc");
}

}  // namespace
