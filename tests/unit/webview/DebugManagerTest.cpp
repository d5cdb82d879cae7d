/*
 * Runs the debug overlay inside a simulated engine. Adding an overlay to the runtime empties its
 * label and keeps the label's colour, and the overlay becomes the one that I() returns. Its text
 * calls leave both the label and the log as they were, and a second overlay lasts only until the
 * next step.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "backends/sim/SimEngine.h"
#include "support/RecordingOverlay.h"
#include "webview/DebugManager.h"

using namespace CoinShell;

namespace {

using Sorvani::MiniGame::Coin::DebugManager;

TEST(DebugManager, WakeUpEmptiesTheLabelAndRecordsItsColour) {
    Backends::Sim::SimEngine sim;
    const Platform::Color color{0.25f, 0.5f, 0.75f, 1};
    auto& overlay = TestSupport::AddOverlay<DebugManager>(sim.runtime(), color);
    EXPECT_EQ(DebugManager::I(), &overlay);
    EXPECT_EQ(overlay.textDebug->GetText(), "");
    EXPECT_EQ(overlay.ColorTextOrg(), color);
}

TEST(DebugManager, TheOperationsChangeNothing) {
    Backends::Sim::SimEngine sim;
    auto& overlay = TestSupport::AddOverlay<DebugManager>(sim.runtime(), {1, 0, 0, 1});
    // Counted once the overlay is set up, so only the three calls below are measured.
    size_t lines = sim.log.Entries().size();
    overlay.SetDebugText("trace");
    overlay.SetErrorText("error");
    overlay.SetErrorText(std::runtime_error("failure"));
    EXPECT_EQ(overlay.textDebug->GetText(), "");
    EXPECT_EQ(overlay.textDebug->GetColor(), (Platform::Color{1, 0, 0, 1}));
    EXPECT_EQ(sim.log.Entries().size(), lines);
}

TEST(DebugManager, ASecondOverlayIsDestroyedAfterClearingItsLabel) {
    Backends::Sim::SimEngine sim;
    auto& first = TestSupport::AddOverlay<DebugManager>(sim.runtime());
    auto& second = TestSupport::AddOverlay<DebugManager>(sim.runtime());
    // Weak, because the object is gone after the step and a plain reference would dangle.
    Engine::WeakRef<DebugManager> secondRef = &second;
    EXPECT_EQ(second.textDebug->GetText(), "");
    sim.Step();
    EXPECT_FALSE(secondRef);
    EXPECT_EQ(DebugManager::I(), &first);
}

}  // namespace
