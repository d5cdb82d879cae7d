/*
 * Checks the tree of scene objects: finding components by type, destroying objects and components,
 * weak references and reparenting. The fixture owns an engine, and the tests change its tree
 * through the runtime. An ordinary Destroy takes effect during the next step while
 * DestroyImmediate acts at once, so tests of the former step the engine before they look again.
 */
#include <gtest/gtest.h>

#include "backends/sim/SimEngine.h"
#include "engine/SceneObject.h"

using namespace CoinShell;

namespace {

using Backends::Sim::SimEngine;
using Engine::SceneObject;
using Engine::WeakRef;

class Marker : public Engine::Component {
public:
    explicit Marker(int markerId) : id(markerId) {}
    int id;
};
class Other : public Engine::Component {};

struct SceneTree : ::testing::Test {
    SimEngine sim;
    Engine::Runtime& rt = sim.runtime();

    // Returns 0 when nothing is found, so markers in these tests need ids other than 0.
    int FoundId() {
        auto* m = rt.FindFirstObjectByType<Marker>();
        return m ? m->id : 0;
    }
};

TEST_F(SceneTree, FindsTheFirstLoadedActiveObjectInSceneOrder) {
    auto& first = rt.CreateObject("first");
    auto& child = rt.CreateObject("child", &first);
    auto& second = rt.CreateObject("second");
    first.AddComponent<Other>();
    // The second root gets its marker before the child does, so finding 1 shows that tree position
    // decides, not the order of adding.
    second.AddComponent<Marker>(2);
    child.AddComponent<Marker>(1);
    EXPECT_EQ(FoundId(), 1);  // depth first: the first root's child comes before the second root

    child.SetActive(false);
    EXPECT_EQ(FoundId(), 2);
    first.SetActive(false);
    // The child's own flag is on again, but its parent is still off, and both must be on to be
    // found.
    child.SetActive(true);
    EXPECT_EQ(FoundId(), 2);  // inactive through its parent

    rt.DestroyImmediate(second);
    EXPECT_EQ(FoundId(), 0);
    first.SetActive(true);
    EXPECT_EQ(FoundId(), 1);
}

TEST_F(SceneTree, DisabledComponentStillCountsAndAQueuedDestroyUntilItHappens) {
    auto& object = rt.CreateObject("o");
    auto& marker = object.AddComponent<Marker>(7);
    marker.SetEnabled(false);
    EXPECT_EQ(FoundId(), 7);
    rt.Destroy(object);
    EXPECT_EQ(FoundId(), 7);
    sim.Step();
    EXPECT_EQ(FoundId(), 0);
}

TEST_F(SceneTree, WeakRefReadsEmptyOnceItsObjectIsDestroyed) {
    auto& object = rt.CreateObject("o");
    auto& marker = object.AddComponent<Marker>(1);
    WeakRef<Marker> ref(&marker);
    WeakRef<SceneObject> objectRef(&object);
    WeakRef<Marker> none;
    EXPECT_FALSE(Engine::IsAlive(none));
    // An empty reference does not count as referring to null.
    EXPECT_FALSE(none.Refers(nullptr));

    rt.Destroy(object);
    EXPECT_TRUE(Engine::IsAlive(ref));  // ordinary destroy waits for the end of the frame
    sim.Step();
    EXPECT_FALSE(Engine::IsAlive(ref));
    EXPECT_EQ(ref.Get(), nullptr);
    EXPECT_FALSE(objectRef);
    EXPECT_TRUE(ref.Refers(&marker));  // identity survives, for unregistering after destruction
}

TEST_F(SceneTree, ComponentDestroyedAloneLeavesItsObject) {
    auto& object = rt.CreateObject("o");
    auto& marker = object.AddComponent<Marker>(1);
    auto& other = object.AddComponent<Other>();
    WeakRef<Marker> ref(&marker);
    rt.DestroyImmediate(marker);
    EXPECT_FALSE(ref);
    EXPECT_EQ(object.GetComponent<Marker>(), nullptr);
    EXPECT_EQ(object.GetComponent<Other>(), &other);
    EXPECT_TRUE(object.IsAlive());
}

TEST(SceneTreeShutdown, EngineDestructionEndsEveryReference) {
    WeakRef<Marker> ref;
    {
        SimEngine sim;
        // The reference is declared outside the block so that it outlives the engine and can be
        // read afterwards.
        ref = &sim.runtime().CreateObject("o").AddComponent<Marker>(1);
        EXPECT_TRUE(ref);
    }
    EXPECT_FALSE(ref);
}

TEST_F(SceneTree, ReparentingKeepsChildOrderAndRefusesCycles) {
    auto& a = rt.CreateObject("a");
    auto& b = rt.CreateObject("b");
    auto& c = rt.CreateObject("c", &a);
    // A new child goes to the end of its parent's list, behind c.
    b.SetParent(&a);
    EXPECT_EQ(a.GetChild(0), &c);
    EXPECT_EQ(a.GetChild(1), &b);
    EXPECT_EQ(rt.GetRootCount(), 1u);
    // c is a child of a, so this would close a loop; the call leaves the tree unchanged.
    a.SetParent(&c);  // below itself: refused
    EXPECT_EQ(a.GetParent(), nullptr);
    c.SetParent(nullptr);
    EXPECT_EQ(rt.GetRootCount(), 2u);
    // An object that loses its parent is added behind the existing roots, here behind a.
    EXPECT_EQ(rt.GetRoot(1), &c);
}

}  // namespace
