#pragma once

#include <functional>
#include <type_traits>
#include <utility>

#include "engine/Component.h"
#include "engine/Routine.h"

namespace Sorvani::MiniGame::Coin {

// Deferred calls on a component's routines: the pending action lives and dies with the component's
// routines, so destroying the component or deactivating its object drops it.
class ComponentExtensions {
public:
    ComponentExtensions() = delete;

    // Runs onComplete once the given seconds of scaled (or, with isRealtime, real) time have passed.
    // The action never runs inside this call, not even for a duration of 0 or below.
    static CoinShell::Engine::RoutineHandle DelayCall(CoinShell::Engine::Component& self, float duration,
                                                      std::function<void()> onComplete,
                                                      bool isRealtime = false);

    // As above, handing onComplete the argument as it was at the time of this call.
    template <typename T>
    static CoinShell::Engine::RoutineHandle DelayCall(CoinShell::Engine::Component& self, float duration,
                                                      std::type_identity_t<std::function<void(T)>> onComplete,
                                                      bool isRealtime = false, T arg = T{}) {
        return self.StartCoroutine(
            DelayRoutine<T>(isRealtime, duration, std::move(onComplete), std::move(arg)));
    }

    // Runs onComplete after the given number of frames; with 0 or below it runs inside this call.
    static CoinShell::Engine::RoutineHandle DelayCallByFrameCount(CoinShell::Engine::Component& self,
                                                                  int frame,
                                                                  std::function<void()> onComplete);

private:
    static CoinShell::Engine::Routine DelayRoutine(bool isRealtime, float duration,
                                                   std::function<void()> onComplete);

    // The arguments are copied into the routine's frame, which is what keeps them for the later step.
    template <typename T>
    static CoinShell::Engine::Routine DelayRoutine(bool isRealtime, float duration,
                                                   std::function<void(T)> onComplete, T arg) {
        if (isRealtime) {
            co_await CoinShell::Engine::WaitForSecondsRealtime{duration};
        } else {
            co_await CoinShell::Engine::WaitForSeconds{duration};
        }
        if (onComplete) {
            onComplete(arg);
        }
    }

    static CoinShell::Engine::Routine FrameCountRoutine(int frame, std::function<void()> onComplete);
};

}  // namespace Sorvani::MiniGame::Coin
