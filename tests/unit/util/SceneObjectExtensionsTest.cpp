/*
 * Checks on one small tree that setting a layer recursively reaches the start node and its
 * descendants at every depth, and leaves the parent and the sibling alone.
 */
#include "util/SceneObjectExtensions.h"

#include <gtest/gtest.h>

#include "backends/sim/SimEngine.h"
#include "engine/Runtime.h"

using namespace CoinShell;

namespace {

using Sorvani::MiniGame::Coin::SceneObjectExtensions;

TEST(SceneObjectExtensions, SetLayerRecursivelyCoversTheWholeSubtreeOnly) {
    Backends::Sim::SimEngine sim;
    auto& runtime = sim.runtime();
    auto& root = runtime.CreateObject("root");
    auto& self = runtime.CreateObject("self", &root);
    auto& child = runtime.CreateObject("child", &self);
    auto& grandchild = runtime.CreateObject("grandchild", &child);
    auto& inactive = runtime.CreateObject("inactive", &self);
    // An inactive node must get the layer too, so the walk may not skip by active state.
    inactive.SetActive(false);
    auto& sibling = runtime.CreateObject("sibling", &root);

    SceneObjectExtensions::SetLayerRecursively(self, 5);
    for (auto* node : {&self, &child, &grandchild, &inactive}) {
        EXPECT_EQ(node->GetLayer(), 5) << node->GetName();
    }
    EXPECT_EQ(root.GetLayer(), 0);
    EXPECT_EQ(sibling.GetLayer(), 0);

    // Starting at a leaf changes that leaf alone, and -1 is stored as given.
    SceneObjectExtensions::SetLayerRecursively(grandchild, -1);
    EXPECT_EQ(grandchild.GetLayer(), -1);
    EXPECT_EQ(child.GetLayer(), 5);
}

}  // namespace
