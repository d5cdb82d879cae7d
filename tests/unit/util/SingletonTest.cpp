#include "util/Singleton.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "backends/sim/SimEngine.h"
#include "util/TypeName.h"

using namespace CoinShell;

// Test types live in a named namespace so that their qualified names are predictable.
namespace Sorvani::MiniGame::Coin::SingletonTest {

class Manager : public Singleton<Manager> {};
class Handler : public Singleton<Handler> {};

// Records its destruction, to show that a duplicate's whole object goes, not only the component.
class Witness : public Engine::Component {
public:
    explicit Witness(bool& destroyed) : destroyed_(destroyed) {}

protected:
    void OnDestroy() override { destroyed_ = true; }

private:
    bool& destroyed_;
};

// On waking, creates a new root object with a Manager, so that a Manager sits earlier in the search
// order than the one that wakes first.
class Spawner : public Engine::Component {
public:
    Manager* spawned = nullptr;

protected:
    void Awake() override { spawned = &GetRuntime().CreateObject("spawned").AddComponent<Manager>(); }
};

// A plain component and a base whose type argument names it: the wake-up keeps what the search finds.
class Target : public Engine::Component {};
class TargetWatcher : public Singleton<Target> {};

constexpr const char* MANAGER_DUPLICATE = "Sorvani.MiniGame.Coin.SingletonTest.Manager is already exist.";

struct SingletonFixture : ::testing::Test {
    Backends::Sim::SimEngine sim;
    Engine::Runtime& runtime = sim.runtime();

    Manager& AddManager(const std::string& name) {
        return runtime.CreateObject(name).AddComponent<Manager>();
    }
};

TEST_F(SingletonFixture, QualifiedNameUsesPoints) {
    EXPECT_EQ(QualifiedTypeName<Manager>(), "Sorvani.MiniGame.Coin.SingletonTest.Manager");
    EXPECT_EQ(QualifiedTypeName<Engine::Component>(), "CoinShell.Engine.Component");
}

TEST_F(SingletonFixture, KeptFromWakeUpUntilDestroyed) {
    EXPECT_EQ(Manager::I(), nullptr);
    EXPECT_FALSE(Manager::IsValid());
    EXPECT_TRUE(sim.log.Entries().empty());

    Manager& first = AddManager("manager");
    EXPECT_EQ(Manager::I(), &first);
    EXPECT_TRUE(Manager::IsValid());
    EXPECT_TRUE(sim.log.Entries().empty());

    runtime.Destroy(first.GetSceneObject());
    EXPECT_EQ(Manager::I(), &first) << "ordinary destroy waits for the end of the frame";
    sim.Step();
    EXPECT_EQ(Manager::I(), nullptr);
    EXPECT_FALSE(Manager::IsValid());
}

TEST_F(SingletonFixture, LaterDuplicateLogsAndLosesItsWholeObject) {
    Manager& first = AddManager("first");
    Engine::SceneObject& second = runtime.CreateObject("second");
    bool witnessDestroyed = false;
    second.AddComponent<Witness>(witnessDestroyed);
    Engine::WeakRef<Engine::SceneObject> secondRef(&second);

    Manager& duplicate = second.AddComponent<Manager>();
    ASSERT_EQ(sim.log.Entries().size(), 1u);
    EXPECT_EQ(sim.log.Entries()[0].level, Platform::LogLevel::Info);
    EXPECT_EQ(sim.log.Entries()[0].text, MANAGER_DUPLICATE);
    EXPECT_EQ(Manager::I(), &first);
    EXPECT_TRUE(duplicate.IsAlive()) << "the duplicate goes at the end of the frame";
    EXPECT_TRUE(secondRef);

    sim.Step();
    EXPECT_FALSE(secondRef);
    EXPECT_TRUE(witnessDestroyed);
    EXPECT_EQ(Manager::I(), &first) << "a destroyed duplicate leaves the kept instance";
    EXPECT_TRUE(Manager::IsValid());
}

TEST_F(SingletonFixture, AfterTheKeptOneIsDestroyedANewOneIsKept) {
    Manager& first = AddManager("first");
    runtime.DestroyImmediate(first.GetSceneObject());
    EXPECT_EQ(Manager::I(), nullptr);

    Manager& next = AddManager("next");
    EXPECT_EQ(Manager::I(), &next);
    EXPECT_EQ(sim.log.CountContaining("is already exist."), 0u);
}

TEST_F(SingletonFixture, TypesKeepSeparateInstances) {
    Manager& manager = AddManager("manager");
    Handler& handler = runtime.CreateObject("handler").AddComponent<Handler>();
    EXPECT_EQ(Manager::I(), &manager);
    EXPECT_EQ(Handler::I(), &handler);
    EXPECT_TRUE(sim.log.Entries().empty());

    runtime.DestroyImmediate(manager.GetSceneObject());
    EXPECT_EQ(Manager::I(), nullptr);
    EXPECT_EQ(Handler::I(), &handler);
}

TEST_F(SingletonFixture, WakingSecondWhenSearchFoundItDestroysTheKeptOne) {
    // The inactive holder carries the Spawner before its Manager: activating it wakes the Spawner, whose
    // new Manager wakes first while the holder's Manager comes first in the search.
    Engine::SceneObject& holder = runtime.CreateObject("holder");
    holder.SetActive(false);
    Spawner& spawner = holder.AddComponent<Spawner>();
    Manager& held = holder.AddComponent<Manager>();
    holder.SetActive(true);

    ASSERT_NE(spawner.spawned, nullptr);
    Engine::WeakRef<Manager> spawned(spawner.spawned);
    Engine::WeakRef<Manager> heldRef(&held);
    EXPECT_EQ(sim.log.Count(MANAGER_DUPLICATE), 1u);
    EXPECT_EQ(Manager::I(), &held) << "the search found the holder's Manager";

    sim.Step();
    EXPECT_FALSE(heldRef) << "the kept Manager woke as a duplicate and its object went";
    EXPECT_TRUE(spawned);
    EXPECT_EQ(Manager::I(), nullptr) << "its destroy step emptied the instance";
    EXPECT_FALSE(Manager::IsValid());
}

TEST_F(SingletonFixture, NothingFoundLogsAnErrorAndKeepsNone) {
    runtime.CreateObject("watcher").AddComponent<TargetWatcher>();
    ASSERT_EQ(sim.log.Entries().size(), 1u);
    EXPECT_EQ(sim.log.Entries()[0].level, Platform::LogLevel::Error);
    EXPECT_EQ(sim.log.Entries()[0].text, "Sorvani.MiniGame.Coin.SingletonTest.Target is not found.");
    EXPECT_EQ(TargetWatcher::I(), nullptr);
    EXPECT_FALSE(TargetWatcher::IsValid());

    // Not valid, so the next wake-up searches again and keeps what it finds, not itself.
    Target& target = runtime.CreateObject("target").AddComponent<Target>();
    TargetWatcher& watcher = runtime.CreateObject("watcher 2").AddComponent<TargetWatcher>();
    EXPECT_EQ(TargetWatcher::I(), &target);
    runtime.DestroyImmediate(watcher.GetSceneObject());
    EXPECT_EQ(TargetWatcher::I(), &target) << "only the kept instance's destroy step empties it";
}

TEST(SingletonLifetime, EngineShutdownReleasesTheInstance) {
    {
        Backends::Sim::SimEngine sim;
        sim.runtime().CreateObject("manager").AddComponent<Manager>();
        ASSERT_TRUE(Manager::IsValid());
    }
    EXPECT_EQ(Manager::I(), nullptr);
}

}  // namespace Sorvani::MiniGame::Coin::SingletonTest
