#include "util/ComponentExtensions.h"

using namespace CoinShell;

namespace Sorvani::MiniGame::Coin {

Engine::RoutineHandle ComponentExtensions::DelayCall(Engine::Component& self, float duration,
                                                     std::function<void()> onComplete, bool isRealtime) {
    return self.StartCoroutine(DelayRoutine(isRealtime, duration, std::move(onComplete)));
}

Engine::RoutineHandle ComponentExtensions::DelayCallByFrameCount(Engine::Component& self, int frame,
                                                                 std::function<void()> onComplete) {
    return self.StartCoroutine(FrameCountRoutine(frame, std::move(onComplete)));
}

// Parameters are taken by value so that they live in the coroutine frame; references could dangle
// once DelayCall returns.
Engine::Routine ComponentExtensions::DelayRoutine(bool isRealtime, float duration,
                                                  std::function<void()> onComplete) {
    if (isRealtime) {
        co_await Engine::WaitForSecondsRealtime{duration};
    } else {
        co_await Engine::WaitForSeconds{duration};
    }
    // Calling an empty std::function throws std::bad_function_call, so without a callback the
    // routine just ends after its wait.
    if (onComplete) {
        onComplete();
    }
}

Engine::Routine ComponentExtensions::FrameCountRoutine(int frame, std::function<void()> onComplete) {
    // The count is tested before each wait, so a count of 0 or below completes in the first step.
    while (frame > 0) {
        // With frame = 2 this suspends twice, and the callback runs on the second resumption.
        co_await Engine::WaitForNextFrame{};
        --frame;
    }
    if (onComplete) {
        onComplete();
    }
}

}  // namespace Sorvani::MiniGame::Coin
