#pragma once

#include "engine/Object.h"
#include "engine/Routine.h"

namespace CoinShell::Engine {

class Runtime;
class SceneObject;

// How often a component's Update needs a frame, for a port that runs frames only when one is due.
// Update runs on every frame that runs either way; the cadence only says whether the component keeps
// frames coming.
enum class UpdateCadence {
    // Update has work on every frame (an animation, a poll of outside state): while the component
    // is live, a frame is always due. The default for a component that overrides Update.
    EveryFrame,
    // Update only reacts to state that work entering the engine (events, callbacks, posted work) or
    // the engine's own frame phases (starts, routines, destroys) change; the engine runs a frame
    // after each of those. An Update that leaves work for a later frame asks for one with
    // Runtime::RequestFrame.
    OnChange,
};

// Base of scene components. The engine calls the lifecycle hooks in this order: Awake when the
// component is created on an active object (or when its object first becomes active), OnEnable,
// Start on the first frame after that, Update every frame, OnApplicationFocus and OnApplicationPause
// between frames, and OnDisable and OnDestroy when it is destroyed.
class Component : public Object {
public:
    SceneObject& GetSceneObject() const { return *object_; }
    Runtime& GetRuntime() const;

    bool IsEnabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    // Enabled, awake and on an object that is active in the hierarchy.
    bool IsActiveAndEnabled() const;

    // Runs the routine's first step inside this call and returns its handle. A routine ends
    // when this component is destroyed or its object deactivated.
    RoutineHandle StartCoroutine(Routine routine);
    void StopCoroutine(RoutineHandle handle);
    void StopAllCoroutines();

protected:
    Component() = default;

    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void OnApplicationFocus(bool /*focus*/) {}
    virtual void OnApplicationPause(bool /*pause*/) {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}

    void SetUpdateCadence(UpdateCadence cadence) { cadence_ = cadence; }

private:
    friend class Runtime;
    friend class SceneObject;

    // Private, so that an override cannot call it: when this body runs, the component has no Update of
    // its own and needs no frames for it.
    virtual void Update();
    // Whether this component alone makes a frame due: it has started, is live and enabled on an
    // active object, and its Update runs on every frame (it overrides Update, without OnChange).
    bool NeedsEveryFrame() const;

    SceneObject* object_ = nullptr;
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool enabledCalled_ = false;
    bool destroyQueued_ = false;
    bool updateIsEmpty_ = false;
    UpdateCadence cadence_ = UpdateCadence::EveryFrame;
};

}  // namespace CoinShell::Engine
