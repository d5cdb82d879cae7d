#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/Component.h"
#include "engine/Event.h"
#include "engine/RandomSource.h"
#include "engine/RoutineScheduler.h"
#include "engine/SceneObject.h"
#include "platform/Platform.h"

namespace CoinShell::Engine {

// The engine: the scene tree, the frame loop, time, routines and the hand-over queue.
//
// One frame (StepFrame) runs, in this order:
//   1. the hand-over queue (work posted from other threads and backend events);
//   2. Start of components that have not started;
//   3. Update of every active, enabled, started component, in creation order;
//   4. routine resumptions due this frame (next-frame waits, then elapsed scaled waits in due
//      order, then elapsed real-time waits in due order, then completed fetches); a wait yielded
//      in frame N resumes in N+1 at the earliest;
//   5. ordinary destroys requested since the previous frame's end; destroyed objects are freed
//      at the end of the frame.
// Focus, pause and deep-link events are delivered between frames by the backend. An exception
// from a callback or posted work is logged and the frame goes on.
//
// A port may step frames at a steady rate, or only when one is due (NextFrameDue), and sleep
// otherwise. A frame is due now while work is posted, a component waits to Start, a destroy is
// pending, a routine waits for the next frame or for a fetch that has completed, a timed wait is
// over, a live component's Update runs on every frame (UpdateCadence), a frame was asked for
// (RequestFrame), or the last frame posted, started, resumed or destroyed anything (so that the next
// Update sees what those changed). Otherwise it is due when the earliest timed wait is over: a wait
// in game time at its distance divided by the time scale (never while the scale is 0), a wait in
// real time at its distance. A port that sleeps keeps two promises in return: work that enters
// the engine between frames (backend callbacks, focus, pause, deep links) is followed by a frame
// soon after, and it does not let the clocks fall more than one frame behind for that work, by
// stepping a frame first when the engine has slept longer than one.
class Runtime {
public:
    explicit Runtime(Platform::Services& platform, std::uint32_t randomSeed = 12345);
    ~Runtime();
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;

    // The engine that is running, or none.
    static Runtime* Current();
    // The engine that is running; a std::logic_error when none runs.
    static Runtime& Require();

    Platform::Services& GetPlatform() const { return platform_; }

    // Scene tree.
    SceneObject& CreateObject(std::string name, SceneObject* parent = nullptr);
    void Destroy(SceneObject& object);
    void Destroy(Component& component);
    void DestroyImmediate(SceneObject& object);
    void DestroyImmediate(Component& component);
    size_t GetRootCount() const { return roots_.size(); }
    SceneObject* GetRoot(size_t index) const { return index < roots_.size() ? roots_[index].get() : nullptr; }

    // The first live component of type T on an active object, walking the roots in order, depth first.
    template <typename T>
    T* FindFirstObjectByType() const {
        T* found = nullptr;
        ForEachActiveComponent([&found](Component& c) {
            if (!found) {
                found = dynamic_cast<T*>(&c);
            }
            return found == nullptr;
        });
        return found;
    }

    // Frames and time.
    void StepFrame(double realDeltaSeconds);
    std::int64_t FrameCount() const { return frameCount_; }
    double Time() const { return time_; }
    double DeltaTime() const { return deltaTime_; }
    double RealTime() const { return realTime_; }
    double UnscaledDeltaTime() const { return unscaledDeltaTime_; }
    float TimeScale() const { return timeScale_; }
    void SetTimeScale(float scale);
    // When the next frame is due, in seconds of real time after the last frame: 0 when it is due
    // now, none when no frame is due until work enters the engine. Main thread only.
    std::optional<double> NextFrameDue();
    // Makes a frame due now, for state a component's Update reacts to that changed outside the
    // engine's own bookkeeping. Main thread only.
    void RequestFrame() { frameRequested_ = true; }
    // Called on the posting thread after each Post, so that a port that sleeps between frames can
    // wake its loop; set before work may be posted.
    void SetWakeHook(std::function<void()> wake) { wake_ = std::move(wake); }

    // Backend events, delivered between frames.
    void SendApplicationFocus(bool focus);
    void SendApplicationPause(bool pause);
    void SendDeepLink(const std::string& url);
    Event<const std::string&>& DeepLinkActivated() { return deepLinkActivated_; }

    // Thread-safe: the work runs on the main thread at the start of the next frame, which is then due.
    void Post(std::function<void()> work);
    size_t PendingPostCount() const;

    // Posts to one runtime from any thread for as long as that runtime lives; afterwards a post is
    // dropped. For callbacks that may come after the engine is torn down.
    class PostTarget {
    public:
        // False when the runtime is gone and the work was dropped.
        bool Post(std::function<void()> work);

    private:
        friend class Runtime;
        std::mutex mutex_;
        Runtime* runtime_ = nullptr;
    };
    // Shared by every caller; cleared when this runtime is destroyed.
    std::shared_ptr<PostTarget> GetPostTarget() const { return postTarget_; }

    // Routines (through Component::StartCoroutine).
    RoutineHandle StartRoutine(Component& owner, Routine routine);
    void StopRoutine(RoutineHandle handle);
    void StopRoutinesOf(const Component& owner);
    bool IsRoutineRunning(RoutineHandle handle) const { return scheduler_.IsLive(handle); }
    size_t LiveRoutineCount() const { return scheduler_.LiveCount(); }
    size_t QueuedTimerCount() const { return scheduler_.QueuedTimerCount(); }

    RandomSource& GetRandom() { return *random_; }
    void SetRandom(std::unique_ptr<RandomSource> random) { random_ = std::move(random); }

private:
    friend class SceneObject;
    friend class Component;

    void Register(Component& component);
    void AwakeComponent(Component& component);
    void EnableComponent(Component& component);
    void DisableComponent(Component& component);
    void OnActivated(SceneObject& object);
    void OnDeactivated(SceneObject& object);
    void DestroyObjectNow(SceneObject& object);
    void DestroyComponentNow(Component& component);
    // Stops the component's routines, runs OnDisable and OnDestroy and marks it destroyed.
    void EndComponent(Component& component);
    void RunDestroyCallbacks(SceneObject& object);
    std::unique_ptr<SceneObject> Detach(SceneObject& object);
    void ForEachActiveComponent(const std::function<bool(Component&)>& visit) const;
    // The live, awake, enabled components on active objects, in scene order.
    std::vector<WeakRef<Component>> ActiveComponents() const;
    // Runs an engine callback; an exception is logged and the frame goes on.
    template <typename Call>
    void Guarded(Call&& call);

    Platform::Services& platform_;
    std::vector<std::unique_ptr<SceneObject>> roots_;
    std::vector<Component*> registry_;  // creation order; null where a component was destroyed
    bool registryHasHoles_ = false;
    std::vector<WeakRef<Component>> toStart_;
    std::vector<WeakRef<SceneObject>> destroyObjects_;
    std::vector<WeakRef<Component>> destroyComponents_;
    std::vector<std::unique_ptr<SceneObject>> graveyard_;
    std::vector<std::unique_ptr<Component>> componentGraveyard_;

    RoutineScheduler scheduler_;

    std::int64_t frameCount_ = 0;
    double time_ = 0;
    double deltaTime_ = 0;
    double realTime_ = 0;
    double unscaledDeltaTime_ = 0;
    float timeScale_ = 1;
    bool frameRequested_ = false;
    // The last frame posted, started, resumed or destroyed something.
    bool frameChangedState_ = false;
    std::function<void()> wake_;

    Event<const std::string&> deepLinkActivated_;
    mutable std::mutex postMutex_;
    std::deque<std::function<void()>> posted_;
    std::unique_ptr<RandomSource> random_;
    Runtime* previous_ = nullptr;
    std::shared_ptr<PostTarget> postTarget_;
};

}  // namespace CoinShell::Engine
