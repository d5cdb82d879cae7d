#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "ScriptedRandom.h"
#include "backends/sim/SimEngine.h"

namespace UtilTest {

// A running engine whose shared generator answers with scripted draws.
struct RandomFixture : ::testing::Test {
    CoinShell::Backends::Sim::SimEngine sim;
    ScriptedRandom* random = Install(sim);

    static ScriptedRandom* Install(CoinShell::Backends::Sim::SimEngine& engine) {
        auto owned = std::make_unique<ScriptedRandom>();
        ScriptedRandom* raw = owned.get();
        engine.runtime().SetRandom(std::move(owned));
        return raw;
    }
};

}  // namespace UtilTest
