#pragma once

#include "engine/Object.h"
#include "engine/Routine.h"

namespace Engine {

class Runtime;
class SceneObject;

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
    virtual void Update() {}
    virtual void OnApplicationFocus(bool /*focus*/) {}
    virtual void OnApplicationPause(bool /*pause*/) {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}

private:
    friend class Runtime;
    friend class SceneObject;
    SceneObject* object_ = nullptr;
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool enabledCalled_ = false;
    bool destroyQueued_ = false;
};

}  // namespace Engine
