/*
 * Checks how SaveData turns records into JSON text in the settings store and back, and what it
 * does when a read, a write or a delete fails. The tests either write through SaveData and look
 * straight at the simulated store, or plant raw text there and read it through SaveData. Failures
 * are armed on the store and cover one operation each, so the order of arming and calling matters.
 * Tests that need a second engine or a fresh one per case build their own instead of using the
 * fixture.
 */
#include "storage/SaveData.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

#include "backends/sim/SimEngine.h"
#include "storage/Game.h"

using namespace CoinShell;

namespace {

using Sorvani::MiniGame::Coin::SaveData;
namespace Game = Sorvani::MiniGame::Coin::Game;
using Backends::Sim::SimEngine;
using Key = SaveData::Key;

// Shaped like the client's attribution flag record.
struct AdjustFlag {
    bool isSentAdjustLog = false;
    // The described member name is also the JSON key in the stored text, so renaming the field
    // would stop older records from being read.
    BOOST_DESCRIBE_CLASS(AdjustFlag, (), (isSentAdjustLog), (), ())
};

struct SaveDataTest : ::testing::Test {
    // GoogleTest builds a new fixture for each test, so stored entries, armed failures and log
    // lines do not carry over.
    SimEngine sim;
    // Goes around SaveData, so a test sees the exact text and not a parsed record.
    std::optional<std::string> Stored(const std::string& key) { return sim.settings.GetString(key); }
};

TEST_F(SaveDataTest, ConfigIsStoredInTheFixedFormAndReadBack) {
    SaveData::Set(Key::Config, Game::SaveData{"abc"});
    EXPECT_EQ(Stored("Config"), R"({"json":"abc"})");
    auto read = SaveData::Get<std::optional<Game::SaveData>>(Key::Config, std::nullopt);
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->json, "abc");
    EXPECT_TRUE(sim.log.Entries().empty());
}

// A save is written from a view of the page's text: the stored record must stay the one read back.
TEST_F(SaveDataTest, ASaveWrittenFromAViewIsStoredAsTheRecord) {
    // Covers empty text, plain text, characters that JSON must escape, a two-byte UTF-8 character
    // and no text at all.
    const std::optional<std::string> texts[] = {"", "abc", "a\"b\\c\n\x01", "caf\xC3\xA9", std::nullopt};
    for (const auto& text : texts) {
        const std::optional<std::string_view> view =
            text ? std::optional<std::string_view>(*text) : std::nullopt;
        ASSERT_TRUE(SaveData::SetAs<Game::SaveData>(Key::Config, Game::SaveDataView{view}));
        // The expected text comes from the owning record, so the view type must serialize to
        // exactly the same bytes.
        EXPECT_EQ(Stored("Config"), Engine::Json::Serialize(Game::SaveData{text}));
        const auto read = SaveData::Get<std::optional<Game::SaveData>>(Key::Config, std::nullopt);
        ASSERT_TRUE(read.has_value());
        EXPECT_EQ(read->json, text);
    }
    EXPECT_TRUE(sim.log.Entries().empty());
}

TEST_F(SaveDataTest, ReadsFormsStoredByEarlierVersions) {
    // The save is JSON held as a string inside JSON. Reading removes one level of escaping and
    // leaves the inner text unparsed.
    sim.settings.SetString("Config", R"({"json":"{\"coins\":12}"})");
    sim.settings.SetString("AdjustSaveData", R"({"isSentAdjustLog":true})");
    EXPECT_EQ(SaveData::Get<std::optional<Game::SaveData>>(Key::Config, std::nullopt)->json,
              R"({"coins":12})");
    EXPECT_TRUE(SaveData::Get(Key::AdjustSaveData, AdjustFlag{false}).isSentAdjustLog);
}

TEST_F(SaveDataTest, AdjustFlagRoundTripsAndIsStoredCompact) {
    SaveData::Set(Key::AdjustSaveData, AdjustFlag{true});
    EXPECT_EQ(Stored("AdjustSaveData"), R"({"isSentAdjustLog":true})");
    EXPECT_TRUE(SaveData::Get(Key::AdjustSaveData, AdjustFlag{false}).isSentAdjustLog);
}

TEST_F(SaveDataTest, AbsentOrEmptyTextGivesTheDefaultWithoutALogLine) {
    EXPECT_FALSE(SaveData::Get<std::optional<Game::SaveData>>(Key::Config, std::nullopt).has_value());
    sim.settings.SetString("Config", "");
    // An empty entry counts as absent, not as malformed JSON, which would have added an error
    // line.
    EXPECT_FALSE(SaveData::Get<std::optional<Game::SaveData>>(Key::Config, std::nullopt).has_value());
    EXPECT_EQ(SaveData::Get(Key::Config, Game::SaveData{"dflt"}).json, "dflt");
    EXPECT_TRUE(sim.log.Entries().empty());
}

TEST_F(SaveDataTest, AbsentAndEmptySaveTextStayDistinct) {
    SaveData::Set(Key::Config, Game::SaveData{std::nullopt});
    EXPECT_EQ(Stored("Config"), R"({"json":null})");
    // A stored null is still a record, so the default "x" must not take its place.
    EXPECT_FALSE(SaveData::Get(Key::Config, Game::SaveData{"x"}).json.has_value());
    SaveData::Set(Key::Config, Game::SaveData{""});
    EXPECT_EQ(SaveData::Get(Key::Config, Game::SaveData{"x"}).json, "");
}

TEST_F(SaveDataTest, UnreadableTextLogsOnlyTheKeyAndKeepsTheEntry) {
    // Three ways to be unreadable: broken syntax, a member of the wrong type, and an array where
    // an object is expected.
    for (const char* bad : {"{not json", R"({"json":5})", "[1,2]"}) {
        sim.log.Clear();
        sim.settings.SetString("Config", bad);
        auto read = SaveData::Get(Key::Config, Game::SaveData{"dflt"});
        EXPECT_EQ(read.json, "dflt") << bad;
        // The whole line is compared, so neither the stored text nor parser details may slip into
        // the log.
        EXPECT_EQ(sim.log.Texts(), std::vector<std::string>{"SaveData.Get failed. Key: Config"}) << bad;
        EXPECT_EQ(sim.log.Entries()[0].level, Platform::LogLevel::Error);
        // A failed read must not clear the entry, because a later write still has to keep its
        // text.
        EXPECT_EQ(Stored("Config"), bad);
    }
}

TEST_F(SaveDataTest, StoreFailuresBecomeErrorLines) {
    sim.settings.SetString("AdjustSaveData", R"({"isSentAdjustLog":false})");
    // Set catches the store's exception and logs it, and the old value stays in place.
    sim.settings.FailNextWrite();
    SaveData::Set(Key::AdjustSaveData, AdjustFlag{true});
    EXPECT_EQ(sim.log.Texts(), std::vector<std::string>{"SaveData.Set failed. Key: AdjustSaveData"});
    EXPECT_EQ(Stored("AdjustSaveData"), R"({"isSentAdjustLog":false})");

    sim.log.Clear();
    sim.settings.FailNextRead();
    // The stored flag and the default are both false, so the log line below is what tells a failed
    // read from a good one.
    EXPECT_FALSE(SaveData::Get(Key::AdjustSaveData, AdjustFlag{false}).isSentAdjustLog);
    EXPECT_EQ(sim.log.Texts(), std::vector<std::string>{"SaveData.Get failed. Key: AdjustSaveData"});
}

// A record that failed to read is answered as none, and a page then writes a fresh start over it: its
// text is kept first, under a key named in an error line, whichever way the read failed.
TEST(SaveDataKeepTest, ARecordThatFailedToReadIsKeptBeforeItIsOverwritten) {
    const std::string progress = R"({"json":"{\"coins\":900}"})";
    struct Case {
        const char* name;
        std::string stored;
        bool failRead;
        bool deleted;  // DeleteSaveData in place of a new save
    };
    const Case cases[] = {
        {"text that is no record", "{\"json\":", false, false},
        {"a read that failed", progress, true, false},
        {"a read that failed, then deleted", progress, true, true},
    };
    for (const auto& c : cases) {
        // A new engine per case leaves "Config.unreadable" free, so each case gets the first kept
        // name.
        SimEngine run;
        run.settings.SetString("Config", c.stored);
        if (c.failRead) {
            // Only the next read fails. The text itself is intact, so the later Set or Delete can
            // still read and copy it.
            run.settings.FailNextRead();
        }
        EXPECT_FALSE(SaveData::Get<std::optional<Game::SaveData>>(Key::Config, std::nullopt).has_value())
            << c.name;
        if (c.deleted) {
            SaveData::Delete(Key::Config);
        } else {
            EXPECT_TRUE(SaveData::Set(Key::Config, Game::SaveData{"fresh"})) << c.name;
        }
        EXPECT_EQ(run.settings.GetString("Config.unreadable"), c.stored) << c.name;
        EXPECT_EQ(SaveData::KeptUnreadableKey(Key::Config), "Config.unreadable") << c.name;
        EXPECT_EQ(run.log.Texts().back(),
                  "SaveData: the record under Config could not be read; its text is kept under "
                  "Config.unreadable before it is overwritten")
            << c.name;
        // Kept once: the next write goes over the fresh record alone.
        SaveData::Set(Key::Config, Game::SaveData{"later"});
        // By now the entry is either a readable record or gone, so nothing is left to keep and no
        // second name is used.
        EXPECT_FALSE(run.settings.GetString("Config.unreadable.2").has_value()) << c.name;
    }
}

TEST_F(SaveDataTest, AnotherUnreadableRecordIsKeptBesideTheFirstAndAFailedKeepWritesNothing) {
    sim.settings.SetString("Config", "one");
    // No Get comes before this Set, so Set itself has to find out that the entry is unreadable.
    SaveData::Set(Key::Config, Game::SaveData{"a"});
    sim.settings.SetString("Config", "two");
    SaveData::Set(Key::Config, Game::SaveData{"b"});
    EXPECT_EQ(Stored("Config.unreadable"), "one");
    // A name already in use is not overwritten: "one" stays under the first and "two" goes under
    // the name ending in ".2".
    EXPECT_EQ(Stored("Config.unreadable.2"), "two");
    // The text cannot be read to be kept: the record is not overwritten, and the caller hears so.
    sim.settings.SetString("Config", "three");
    sim.settings.FailNextRead();
    EXPECT_FALSE(SaveData::Get<std::optional<Game::SaveData>>(Key::Config, std::nullopt).has_value());
    // Get used up the first armed failure. This one hits the read that Set makes to keep the old
    // text, so "three" would be lost if Set went on.
    sim.settings.FailNextRead();
    EXPECT_FALSE(SaveData::Set(Key::Config, Game::SaveData{"c"}));
    EXPECT_EQ(Stored("Config"), "three");
    EXPECT_EQ(sim.log.Texts().back(),
              "SaveData: the record under Config cannot be read, so it is not overwritten");
}

// Unlike Set, these calls pass the store's exception to the caller and add no log line, so callers
// must handle SettingsError themselves.
TEST_F(SaveDataTest, DeleteWriteAndDeleteAllLetFailuresThrough) {
    sim.settings.FailNextWrite();
    EXPECT_THROW(SaveData::Delete(Key::Config), Platform::SettingsError);
    sim.settings.FailNextFlush();
    EXPECT_THROW(SaveData::Write(), Platform::SettingsError);
    sim.settings.FailNextWrite();
    EXPECT_THROW(SaveData::DeleteAll(), Platform::SettingsError);
    EXPECT_TRUE(sim.log.Entries().empty());
}

TEST(SaveDataRestartTest, OnlyWriteMakesChangesSurviveARestart) {
    // The disk is held outside both engines, so it outlives the first one, while that engine's
    // memory ends with the block.
    auto disk = std::make_shared<Backends::Sim::SimDisk>();
    {
        SimEngine first(disk);
        SaveData::Set(Key::Config, Game::SaveData{"kept"});
        SaveData::Write();
        // These two changes come after the last Write and stay in memory, so "kept" is what the
        // second engine finds.
        SaveData::Set(Key::Config, Game::SaveData{"lost"});
        SaveData::Set(Key::AdjustSaveData, AdjustFlag{true});
    }
    SimEngine second(disk);
    EXPECT_EQ(SaveData::Get(Key::Config, Game::SaveData{}).json, "kept");
    EXPECT_FALSE(second.settings.HasKey("AdjustSaveData"));
    SaveData::Delete(Key::Config);
    SaveData::Write();
    // Looks at the disk itself, not at the engine's memory, to show that the deletion was written
    // out.
    EXPECT_EQ(disk->values.count("Config"), 0u);
}

TEST_F(SaveDataTest, DeleteAllRemovesOnlyTheMembersKeys) {
    // The first four keys belong to SaveData. "IapGachaOption" does not, and "config" differs from
    // "Config" by case, so both must survive.
    for (const char* key : {"Test", "Config", "UserToken", "AdjustSaveData", "IapGachaOption", "config"}) {
        sim.settings.SetString(key, "1");
    }
    SaveData::DeleteAll();
    EXPECT_EQ(sim.settings.Memory(),
              (std::map<std::string, std::string>{{"IapGachaOption", "1"}, {"config", "1"}}));
}

TEST(GameRecordsTest, RecordsWriteTheirMembersInDeclarationOrder) {
    // Comparing the whole text fixes the member order as well as the names and values.
    EXPECT_EQ(Engine::Json::Serialize(Game::StringKeyValuePair{"k", "v"}), R"({"key":"k","value":"v"})");
    // Bytes are written as an array of numbers, not as text: "hi" would be 104 and 105.
    EXPECT_EQ(Engine::Json::Serialize(Game::BytesKeyValuePair{"k", {104, 105}}),
              R"({"key":"k","value":[104,105]})");
    // The values have exact float forms, so the round trip can be compared for equality without a
    // tolerance.
    auto f = Engine::Json::Deserialize<Game::Margine>(Engine::Json::Serialize(Game::Margine{1.5f, 2, 3, 4}));
    EXPECT_EQ((std::vector<float>{f.left, f.top, f.right, f.bottom}), (std::vector<float>{1.5f, 2, 3, 4}));
    auto m = Engine::Json::Deserialize<Game::MargineInt>(R"({"left":1,"top":-2,"right":3,"bottom":4})");
    EXPECT_EQ((std::vector<int>{m.left, m.top, m.right, m.bottom}), (std::vector<int>{1, -2, 3, 4}));
}

}  // namespace
