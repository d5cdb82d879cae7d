/*
 * Checks how stored settings behave on the sim backend, through static StoredSettings calls that
 * act on the SimEngine alive at that moment. Writes and deletes change the engine's memory, and
 * Save carries them to a SimDisk, which a test can hand to a second engine to play a restart.
 * Faults are armed on sim.settings and hit the next call of their kind.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "backends/sim/SimEngine.h"
#include "engine/StoredSettings.h"

using namespace CoinShell;

namespace {

using Backends::Sim::SimDisk;
using Backends::Sim::SimEngine;
using Engine::StoredSettings;
using Platform::SettingsError;

TEST(SimSettings, ReadsWithFallbackAndTellsAbsentFromEmpty) {
    SimEngine sim;
    EXPECT_EQ(StoredSettings::GetString("k"), std::nullopt);
    EXPECT_EQ(StoredSettings::GetString("k", "fallback"), "fallback");
    // An empty string is a stored value, so the fallback no longer applies to it.
    StoredSettings::SetString("k", "");
    EXPECT_EQ(StoredSettings::GetString("k", "fallback"), "");
    EXPECT_TRUE(StoredSettings::HasKey("k"));
    StoredSettings::DeleteKey("k");
    EXPECT_FALSE(StoredSettings::HasKey("k"));
}

TEST(SimSettings, OnlyFlushedValuesSurviveARestart) {
    auto disk = std::make_shared<SimDisk>();
    {
        SimEngine sim(disk);
        StoredSettings::SetString("kept", "1");
        StoredSettings::Save();
        StoredSettings::SetString("lost", "2");
        StoredSettings::DeleteKey("kept");  // not flushed either
    }
    SimEngine restarted(disk);
    EXPECT_EQ(StoredSettings::GetString("kept"), "1");
    EXPECT_FALSE(StoredSettings::HasKey("lost"));
    // The count stays at 1 because tearing down the first engine does not flush its pending
    // changes.
    EXPECT_EQ(disk->flushCount, 1);
}

enum class Fault { Read, Write, Flush };

TEST(SimSettings, EachInjectedFaultFailsOnceAndChangesNothing) {
    for (Fault fault : {Fault::Read, Fault::Write, Fault::Flush}) {
        auto disk = std::make_shared<SimDisk>();
        SimEngine sim(disk);
        StoredSettings::SetString("k", "old");
        StoredSettings::Save();
        // From here the disk holds "old" and memory holds "new", so a case can tell which side a
        // failed call touched.
        StoredSettings::SetString("k", "new");
        switch (fault) {
            case Fault::Read:
                sim.settings.FailNextRead();
                EXPECT_THROW(StoredSettings::GetString("k"), SettingsError);
                EXPECT_EQ(StoredSettings::GetString("k"), "new");
                break;
            case Fault::Write:
                sim.settings.FailNextWrite();
                EXPECT_THROW(StoredSettings::SetString("k", "newer"), SettingsError);
                EXPECT_EQ(StoredSettings::GetString("k"), "new");
                // A delete counts as a write, and SetString used up the first fault, so it is
                // armed again.
                sim.settings.FailNextWrite();
                EXPECT_THROW(StoredSettings::DeleteKey("k"), SettingsError);
                EXPECT_TRUE(StoredSettings::HasKey("k"));
                break;
            case Fault::Flush:
                sim.settings.FailNextFlush();
                EXPECT_THROW(StoredSettings::Save(), SettingsError);
                EXPECT_EQ(disk->values.at("k"), "old");
                EXPECT_EQ(StoredSettings::GetString("k"), "new");  // still pending in memory
                break;
        }
        // The fault is spent by now, so this save goes through and carries the pending value to
        // disk.
        StoredSettings::Save();
        EXPECT_EQ(disk->values.at("k"), "new") << static_cast<int>(fault);
    }
}

TEST(SimSettings, FacadeWithoutARunningEngineIsALogicError) {
    EXPECT_THROW(StoredSettings::GetString("k"), std::logic_error);
}

}  // namespace
