/*
 * Subscribes lambdas that append to a shared list of calls, then compares that list to prove who
 * ran and in what order. Tokens returned by subscribing are what unsubscribing takes.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/Event.h"

using namespace CoinShell;

namespace {

using Calls = std::vector<std::string>;

TEST(Event, ListenersRunInSubscriptionOrderUntilUnsubscribed) {
    Engine::Event<const std::string&> event;
    Calls calls;
    auto a = event.Subscribe([&](const std::string& v) { calls.push_back("a:" + v); });
    event.Subscribe([&](const std::string& v) { calls.push_back("b:" + v); });
    auto c = event.Subscribe([&](const std::string& v) { calls.push_back("c:" + v); });
    event.Invoke("1");
    event.Unsubscribe(a);
    event.Unsubscribe(a);  // a second time has no effect
    event.Invoke("2");
    event.Unsubscribe(c);
    event.Invoke("3");
    EXPECT_EQ(calls, (Calls{"a:1", "b:1", "c:1", "b:2", "c:2", "b:3"}));
    EXPECT_EQ(event.ListenerCount(), 1u);
}

TEST(Event, ChangesDuringAnInvocationTakeEffectFromTheNextOne) {
    Engine::Event<int> event;
    Calls calls;
    // Declared before the first listener, which captures it by reference, and filled in once the
    // second has subscribed.
    Engine::Event<int>::Token second = 0;
    event.Subscribe([&](int v) {
        calls.push_back("first " + std::to_string(v));
        event.Unsubscribe(second);
        event.Subscribe([&](int w) { calls.push_back("late " + std::to_string(w)); });
    });
    second = event.Subscribe([&](int v) { calls.push_back("second " + std::to_string(v)); });
    event.Invoke(1);
    EXPECT_EQ(calls, (Calls{"first 1", "second 1"}));
    calls.clear();
    // The first listener subscribes another "late" one on every run. This call reaches only the
    // one added during the first call, so "late 2" appears once.
    event.Invoke(2);
    EXPECT_EQ(calls, (Calls{"first 2", "late 2"}));
}

TEST(Event, InvokingWithoutListenersDoesNothing) {
    Engine::Event<> event;
    EXPECT_FALSE(event.HasListeners());
    event.Invoke();
}

}  // namespace
