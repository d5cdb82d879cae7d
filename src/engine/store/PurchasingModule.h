#pragma once

namespace CoinShell::Engine::Store {

// How the test store (a store without real payments, used in development) asks the user:
// Default shows nothing and every purchase succeeds; StandardUser lets the user buy or cancel;
// DeveloperUser also lets the user pick a failure reason. Real stores ignore it.
enum class TestStoreMode { Default, StandardUser, DeveloperUser };

// A purchasing module: a source of store implementations for the catalogue builder.
class PurchasingModule {
public:
    virtual ~PurchasingModule() = default;
};

// The standard module, which serves the platform's own store (or the test store). One per service.
class StandardPurchasingModule : public PurchasingModule {
public:
    TestStoreMode testStoreMode = TestStoreMode::Default;
};

}  // namespace CoinShell::Engine::Store
