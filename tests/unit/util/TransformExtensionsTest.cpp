/*
 * Pins down the subtree searches and the child removal of TransformExtensions on small trees in
 * the simulated engine. The searches include their start node, walk pre-order and select by
 * component type, whole name or part of a name; the collecting forms clear the caller's buffer,
 * fill it and return it. The removals take direct children from the last to the first, and a
 * recorder component notes the order in which objects go. Deferred removal shows its effect only
 * after the engine has made a Step.
 */
#include "util/TransformExtensions.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "backends/sim/SimEngine.h"
#include "engine/Runtime.h"

using namespace CoinShell;

namespace {

using Engine::SceneObject;
using Sorvani::MiniGame::Coin::TransformExtensions;

class Mark : public Engine::Component {};
class Other : public Engine::Component {};

// Records, in order, the names of the objects whose components are destroyed.
class DestroyRecorder : public Engine::Component {
public:
    explicit DestroyRecorder(std::vector<std::string>& log) : log_(log) {}

protected:
    void OnDestroy() override { log_.push_back(GetSceneObject().GetName()); }

private:
    // The vector must outlive the component, which writes to it on destruction, even during engine
    // shutdown.
    std::vector<std::string>& log_;
};

// The tree A { B { C }, D }.
struct TreeFixture : ::testing::Test {
    // Members are initialised in the order of declaration, so the engine has to come before the
    // runtime reference and each parent before its children.
    Backends::Sim::SimEngine sim;
    Engine::Runtime& runtime = sim.runtime();
    SceneObject& a = runtime.CreateObject("A");
    SceneObject& b = runtime.CreateObject("B", &a);
    SceneObject& c = runtime.CreateObject("C", &b);
    SceneObject& d = runtime.CreateObject("D", &a);

    // Renames nodes after the tree is built, so that several can share one name while a to d still
    // tell them apart.
    void Name(const std::string& name, std::initializer_list<SceneObject*> nodes) {
        for (auto* node : nodes) {
            node->SetName(name);
        }
    }
};

TEST_F(TreeFixture, SearchesByTypeWalkPreOrder) {
    Mark& markA = a.AddComponent<Mark>();
    Mark& markC = c.AddComponent<Mark>();
    d.AddComponent<Other>();

    EXPECT_EQ(TransformExtensions::FindObjectOfType<Mark>(&a), &markA);
    // B has no Mark of its own, so the search goes on down to C.
    EXPECT_EQ(TransformExtensions::FindObjectOfType<Mark>(&b), &markC);
    EXPECT_EQ(TransformExtensions::FindObjectOfType<Mark>(&d), nullptr);
    EXPECT_EQ(TransformExtensions::FindObjectOfType<Mark>(nullptr), nullptr);

    // The null entry stands for old contents: it has to be gone afterwards, which shows that
    // results replace the buffer and are not appended.
    std::vector<Mark*> buffer{nullptr};
    EXPECT_EQ(TransformExtensions::FindObjectsOfType(&a, &buffer), &buffer);
    EXPECT_EQ(buffer, (std::vector<Mark*>{&markA, &markC}));
    EXPECT_EQ(TransformExtensions::FindObjectsOfType(static_cast<SceneObject*>(nullptr), &buffer), &buffer);
    EXPECT_TRUE(buffer.empty()) << "an absent start node leaves the buffer cleared";
}

TEST_F(TreeFixture, FirstNodeWithTheNameDecidesItsSubtree) {
    Name("same", {&b, &c, &d});
    Mark& markC = c.AddComponent<Mark>();
    Mark& markD = d.AddComponent<Mark>();

    EXPECT_EQ(TransformExtensions::FindObjectOfTypeByName<Mark>(&a, "same"), &markD)
        << "B is named first and has none, and C below it is not searched";
    EXPECT_EQ(TransformExtensions::FindObjectOfTypeByName<Mark>(&b, "same"), nullptr)
        << "a named start node without the component ends the search";
    EXPECT_EQ(TransformExtensions::FindObjectOfTypeByName<Mark>(&a, "Same"), nullptr)
        << "names are case-sensitive";
    EXPECT_EQ(TransformExtensions::FindObjectByName(&a, "same"), &b);
    // The whole name has to match; a leading part of it is not enough.
    EXPECT_EQ(TransformExtensions::FindObjectByName(&a, "sam"), nullptr);

    std::vector<Mark*> marks;
    TransformExtensions::FindObjectsOfTypeByName(&a, "same", &marks);
    // Unlike the single search, the collecting one goes on below a named node that lacks the
    // component, so C is found although B above it has no Mark.
    EXPECT_EQ(marks, (std::vector<Mark*>{&markC, &markD}));
    std::vector<SceneObject*> nodes;
    TransformExtensions::FindObjectsByName(&a, "same", &nodes);
    EXPECT_EQ(nodes, (std::vector<SceneObject*>{&b, &c, &d}));
}

TEST_F(TreeFixture, ContainmentSearchesTestSubstrings) {
    Name("button-ok", {&b});
    Name("ok-label", {&c});
    Name("OK", {&d});
    Mark& markC = c.AddComponent<Mark>();
    d.AddComponent<Mark>();

    struct Case {
        const char* value;
        std::vector<SceneObject*> nodes;
    };
    // The empty text is part of every name and selects all four nodes. "ok" misses D because case
    // counts, and "button-ok-" is one character longer than B's name, so it matches nothing.
    const Case cases[] = {
        {"", {&a, &b, &c, &d}},
        {"ok", {&b, &c}},
        {"OK", {&d}},
        {"button-ok-", {}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.value);
        // Starts with A in the buffer, so a search that failed to clear it would return A as well
        // in the cases that expect other nodes.
        std::vector<SceneObject*> nodes{&a};
        EXPECT_EQ(TransformExtensions::FindObjectsByNameContains(&a, k.value, &nodes), &nodes);
        EXPECT_EQ(nodes, k.nodes);
    }
    std::vector<Mark*> marks;
    TransformExtensions::FindObjectsOfTypeByNameContains(&a, "ok", &marks);
    // B matches by name but has no Mark, and D has a Mark but is named "OK"; C alone meets both
    // conditions.
    EXPECT_EQ(marks, (std::vector<Mark*>{&markC}));
}

// A has a Mark and fits both the name "A" and the empty text, so the null results come from the
// absent buffer alone.
TEST_F(TreeFixture, AbsentBufferFindsNothing) {
    a.AddComponent<Mark>();
    EXPECT_EQ(TransformExtensions::FindObjectsOfType<Mark>(&a, nullptr), nullptr);
    EXPECT_EQ(TransformExtensions::FindObjectsOfTypeByName<Mark>(&a, "A", nullptr), nullptr);
    EXPECT_EQ(TransformExtensions::FindObjectsOfTypeByNameContains<Mark>(&a, "", nullptr), nullptr);
    EXPECT_EQ(TransformExtensions::FindObjectsByName(&a, "A", nullptr), nullptr);
    EXPECT_EQ(TransformExtensions::FindObjectsByNameContains(&a, "", nullptr), nullptr);
}

TEST_F(TreeFixture, DestroyedStartNodeFindsNothing) {
    Mark& markC = c.AddComponent<Mark>();
    // No Step may run between this call and the searches, because they still take the address of
    // B.
    runtime.DestroyImmediate(b);
    // B is freed at the end of the next frame; until then the engine's liveness test answers for it.
    EXPECT_EQ(TransformExtensions::FindObjectOfType<Mark>(&b), nullptr);
    EXPECT_EQ(TransformExtensions::FindObjectByName(&b, "B"), nullptr);
    std::vector<Mark*> marks{&markC};
    TransformExtensions::FindObjectsOfType(&b, &marks);
    EXPECT_TRUE(marks.empty());
}

// A node with the children c0, c1, c2, each with a grandchild, all recording their destruction.
struct ChildTree {
    // Declared before the engine, whose shutdown still records destructions.
    std::vector<std::string> destroyed;
    Backends::Sim::SimEngine sim;
    Engine::Runtime& runtime = sim.runtime();
    SceneObject& parent = runtime.CreateObject("parent");
    std::array<SceneObject*, 3> children{};

    // Puts a recorder on each child and on its leaf, so a removed child adds two names, such as
    // "c2" and "c2/leaf".
    ChildTree() {
        for (int i = 0; i < 3; ++i) {
            std::string name = "c" + std::to_string(i);
            children[i] = &runtime.CreateObject(name, &parent);
            children[i]->AddComponent<DestroyRecorder>(destroyed);
            runtime.CreateObject(name + "/leaf", children[i]).AddComponent<DestroyRecorder>(destroyed);
        }
    }

    std::vector<std::string> ChildNames() const {
        std::vector<std::string> names;
        for (size_t i = 0; i < parent.GetChildCount(); ++i) {
            names.push_back(parent.GetChild(i)->GetName());
        }
        return names;
    }
};

TEST(TransformExtensionsChildren, DestroyChildrenGoesFromTheLastAtTheEndOfTheFrame) {
    using Strings = std::vector<std::string>;
    struct Case {
        const char* name;
        // The lambdas capture nothing and so convert to a plain function pointer; the tree reaches
        // them through the arguments, as it does not exist yet when the table is built.
        void (*destroy)(SceneObject&, const std::array<SceneObject*, 3>&);
        Strings destroyed;
        Strings left;
    };
    const Case cases[] = {
        {"all",
         [](SceneObject& p, const auto&) { TransformExtensions::DestroyChildren(p); },
         {"c2", "c2/leaf", "c1", "c1/leaf", "c0", "c0/leaf"},
         {}},
        {"sparing one",
         [](SceneObject& p, const auto& c) { TransformExtensions::DestroyChildren(p, c[1]); },
         {"c2", "c2/leaf", "c0", "c0/leaf"},
         {"c1"}},
        {"sparing none",
         [](SceneObject& p, const auto&) {
             // The cast gives the null the type of a single spared node; a null there spares no
             // child.
             TransformExtensions::DestroyChildren(p, static_cast<const SceneObject*>(nullptr));
         },
         {"c2", "c2/leaf", "c1", "c1/leaf", "c0", "c0/leaf"},
         {}},
        {"sparing an array",
         [](SceneObject& p, const auto& c) {
             const std::array<SceneObject*, 2> spared{c[0], c[2]};
             TransformExtensions::DestroyChildren(p, std::span<SceneObject* const>(spared));
         },
         {"c1", "c1/leaf"},
         {"c0", "c2"}},
        {"sparing a list",
         [](SceneObject& p, const auto& c) {
             // The second entry is a grandchild, not a direct child. Listing it changes nothing:
             // c1 stays with its leaf, and the other two go.
             const std::vector<SceneObject*> spared{c[1], c[1]->GetChild(0)};
             TransformExtensions::DestroyChildren(p, spared);
         },
         {"c2", "c2/leaf", "c0", "c0/leaf"},
         {"c1"}},
        {"sparing an empty list",
         [](SceneObject& p, const auto&) {
             TransformExtensions::DestroyChildren(p, std::vector<SceneObject*>{});
         },
         {"c2", "c2/leaf", "c1", "c1/leaf", "c0", "c0/leaf"},
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs a fresh tree, since the destruction cannot be undone.
        ChildTree tree;
        // This root object records too, so its name would turn up in the list if the removal
        // reached beyond the parent's children.
        tree.runtime.CreateObject("unrelated").AddComponent<DestroyRecorder>(tree.destroyed);
        c.destroy(tree.parent, tree.children);
        EXPECT_EQ(tree.parent.GetChildCount(), 3u) << "ordinary destroy waits for the end of the frame";
        EXPECT_TRUE(tree.destroyed.empty());
        tree.sim.Step();
        EXPECT_EQ(tree.destroyed, c.destroyed);
        EXPECT_EQ(tree.ChildNames(), c.left);
    }
}

TEST(TransformExtensionsChildren, DestroyImmediateChildrenRemovesEachAtOnce) {
    ChildTree tree;
    TransformExtensions::DestroyImmediateChildren(tree.parent);
    EXPECT_EQ(tree.parent.GetChildCount(), 0u);
    // No Step has run yet, so the six names show that every object was destroyed within the call,
    // each child before its leaf.
    EXPECT_EQ(tree.destroyed, (std::vector<std::string>{"c2", "c2/leaf", "c1", "c1/leaf", "c0", "c0/leaf"}));
    EXPECT_TRUE(tree.parent.IsAlive());
    // With no children left both removals do nothing; the Step would bring out any deferred
    // destruction, and the count stays at three children times two names.
    TransformExtensions::DestroyImmediateChildren(tree.parent);
    TransformExtensions::DestroyChildren(tree.parent);
    tree.sim.Step();
    EXPECT_EQ(tree.destroyed.size(), 6u);
}

}  // namespace
