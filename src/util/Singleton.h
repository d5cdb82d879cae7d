#pragma once

#include <mutex>
#include <type_traits>

#include "engine/Component.h"
#include "engine/Format.h"
#include "engine/Log.h"
#include "engine/Object.h"
#include "engine/Runtime.h"
#include "engine/SceneObject.h"
#include "util/TypeName.h"

namespace Sorvani::MiniGame::Coin {

// Base of scene components of which the scene holds one live instance, reached through I().
// A derived class that extends Awake calls Singleton<T>::Awake() first.
template <typename T>
class Singleton : public CoinShell::Engine::Component {
public:
    // The kept instance: none before the first wake-up and after it was destroyed. No search, no lock.
    static T* I() { return instance_.Get(); }
    // A kept instance that the engine has not destroyed.
    static bool IsValid() { return CoinShell::Engine::IsAlive(instance_); }

protected:
    Singleton() = default;

    void Awake() override {
        static_assert(std::is_base_of_v<CoinShell::Engine::Component, T>,
                      "a single-instance type is a scene component");
        std::lock_guard guard(lock_);
        if (IsValid()) {
            CoinShell::Engine::Log::Info(
                CoinShell::Engine::Format("{0} is already exist.", QualifiedTypeName<T>()));
            GetRuntime().Destroy(GetSceneObject());
            return;
        }
        T* found = GetRuntime().template FindFirstObjectByType<T>();
        instance_ = found;
        if (!found) {
            CoinShell::Engine::Log::Error(
                CoinShell::Engine::Format("{0} is not found.", QualifiedTypeName<T>()));
        }
    }

    void OnDestroy() override {
        std::lock_guard guard(lock_);
        // Compared through the live reference, so a destroyed kept object whose memory now holds this
        // component never counts as this component.
        if (static_cast<const CoinShell::Engine::Component*>(instance_.Get()) == this) {
            instance_.Reset();
        }
    }

private:
    static inline CoinShell::Engine::WeakRef<T> instance_;
    static inline std::mutex lock_;
};

}  // namespace Sorvani::MiniGame::Coin
