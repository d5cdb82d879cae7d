/*
 * Checks where the option of a gacha purchase is kept. The three configured gacha products share
 * one settings slot for the latest purchase, and a transaction can have a slot of its own, named
 * by the same key, a colon and its identifier. The tests look both at the settings in memory and
 * at the simulated disk, which may differ until something saves. The disk outlives the engine, so
 * a new engine on the same disk plays a restart.
 */
#include <gtest/gtest.h>

#include "PurchasingScene.h"
#include "backends/sim/SimEngine.h"
#include "engine/StoredSettings.h"
#include "purchasing/IapConfig.h"

using namespace CoinShell;

namespace PurchasingTest {
namespace {

using Sorvani::MiniGame::Coin::IapConfig;

struct OptionStore : ::testing::Test {
    std::shared_ptr<Backends::Sim::SimDisk> disk = std::make_shared<Backends::Sim::SimDisk>();
    std::unique_ptr<Backends::Sim::SimEngine> sim = std::make_unique<Backends::Sim::SimEngine>(disk);
    // The identifiers are static in IapConfig, so they are set again before each test; the last
    // test replaces two of them.
    void SetUp() override { IapConfig::Configure(GACHA, GACHA_10, CAMPAIGN_GACHA10); }
};

TEST_F(OptionStore, OnlyTheThreeGachaProductsCarryAnOption) {
    for (const auto& id : {GACHA, GACHA_10, CAMPAIGN_GACHA10}) {
        // With nothing stored a gacha product reads "0". No value at all is the answer for
        // products that carry no option.
        EXPECT_EQ(IapConfig::GetPurchaseOption(id), "0") << id;
    }
    sim->settings.SetString("IapGachaOption", "12");
    // Besides a plain product these are near misses: empty, absent, upper case and a trailing
    // blank. An identifier has to match exactly.
    const std::optional<std::string> others[] = {PACK, std::string(""), std::nullopt,
                                                 "COM.SORVANI.COIN.GACHA", GACHA + " "};
    for (const auto& id : others) {
        EXPECT_EQ(IapConfig::GetPurchaseOption(id), std::nullopt) << id.value_or("<none>");
        IapConfig::SetGachaPurchaseOption(id, "99");
        IapConfig::FinishPurchase(id);
    }
    EXPECT_EQ(sim->settings.Memory().at("IapGachaOption"), "12");
    // Neither the plain SetString above nor the calls for foreign products may cause a write to
    // disk.
    EXPECT_EQ(disk->flushCount, 0);
}

TEST_F(OptionStore, OneSlotIsWrittenToDiskAtOnceAndSurvivesARestart) {
    IapConfig::SetGachaPurchaseOption(GACHA, "5");
    EXPECT_EQ(disk->values.at("IapGachaOption"), "5");
    // The slot is shared, so this replaces the 5 set for GACHA, and all three products then read
    // 6.
    IapConfig::SetGachaPurchaseOption(CAMPAIGN_GACHA10, "6");
    EXPECT_EQ(disk->values.at("IapGachaOption"), "6");
    EXPECT_EQ(disk->flushCount, 2);
    for (const auto& id : {GACHA, GACHA_10, CAMPAIGN_GACHA10}) {
        EXPECT_EQ(IapConfig::GetPurchaseOption(id), "6") << id;
    }
    sim.reset();
    sim = std::make_unique<Backends::Sim::SimEngine>(disk);
    EXPECT_EQ(IapConfig::GetPurchaseOption(GACHA_10), "6");
}

TEST_F(OptionStore, FinishPurchaseResetsAtOnceWithoutWritingToDisk) {
    IapConfig::SetGachaPurchaseOption(GACHA_10, "8");
    // Finishing GACHA also resets the option set for GACHA_10, as both use one slot. Only memory
    // changes to 0; the disk holds 8 until the next save.
    IapConfig::FinishPurchase(GACHA);
    EXPECT_EQ(IapConfig::GetPurchaseOption(GACHA_10), "0");
    EXPECT_EQ(disk->values.at("IapGachaOption"), "8");
    EXPECT_EQ(disk->flushCount, 1);
    Engine::StoredSettings::Save();
    EXPECT_EQ(disk->values.at("IapGachaOption"), "0");
}

TEST_F(OptionStore, EachTransactionKeepsItsOwnOptionBesideTheLatestPurchases) {
    // Settings of an earlier version: one slot only.
    disk->values["IapGachaOption"] = "4";
    sim.reset();
    sim = std::make_unique<Backends::Sim::SimEngine>(disk);
    // No slot exists for old-1, so the shared one answers.
    EXPECT_EQ(IapConfig::GetPurchaseOption(GACHA, "old-1"), "4");

    IapConfig::SetGachaPurchaseOption(GACHA, "5");
    IapConfig::SetTransactionOption(GACHA, "t-1", "5");
    IapConfig::SetGachaPurchaseOption(GACHA_10, "7");
    IapConfig::SetTransactionOption(GACHA_10, "t-2", "7");
    EXPECT_EQ(disk->values.at("IapGachaOption:t-1"), "5");
    EXPECT_EQ(disk->values.at("IapGachaOption:t-2"), "7");
    EXPECT_EQ(IapConfig::GetPurchaseOption(GACHA, "t-1"), "5");
    EXPECT_EQ(IapConfig::GetPurchaseOption(GACHA_10, "t-2"), "7");
    // Asked without a transaction, GACHA gets the 7 of the latest purchase, not the 5 it was
    // bought with.
    EXPECT_EQ(IapConfig::GetPurchaseOption(GACHA), "7");

    IapConfig::FinishPurchase(GACHA, "t-1");
    EXPECT_EQ(sim->settings.Memory().count("IapGachaOption:t-1"), 0u);
    EXPECT_EQ(IapConfig::GetPurchaseOption(GACHA_10, "t-2"), "7");
    // Finishing t-1 removed its own slot and reset the shared one, while the 7 of t-2 is
    // untouched.
    EXPECT_EQ(IapConfig::GetPurchaseOption(GACHA), "0");
    // Plain products and transactions without an identifier keep nothing of their own.
    IapConfig::SetTransactionOption(PACK, "t-3", "9");
    IapConfig::SetTransactionOption(GACHA, "", "9");
    EXPECT_EQ(sim->settings.Memory().count("IapGachaOption:t-3"), 0u);
    EXPECT_EQ(sim->settings.Memory().count("IapGachaOption:"), 0u);
    EXPECT_EQ(IapConfig::GetPurchaseOption(PACK, "t-3"), std::nullopt);
}

TEST_F(OptionStore, IdentifiersThatWereNeverConfiguredMatchNoProduct) {
    // Two identifiers are left empty. An empty product identifier must not match them, or a
    // purchase without one would count as gacha.
    IapConfig::Configure(GACHA, "", "");
    EXPECT_EQ(IapConfig::GetPurchaseOption(std::string("")), std::nullopt);
    EXPECT_EQ(IapConfig::GetPurchaseOption(GACHA_10), std::nullopt);
    EXPECT_EQ(IapConfig::GetPurchaseOption(GACHA), "0");
    EXPECT_EQ(IapConfig::PRODUCT_ID_GACHA, GACHA);
}

}  // namespace
}  // namespace PurchasingTest
