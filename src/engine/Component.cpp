/*
 * Passes a component's enabled changes and coroutine calls to the Runtime of its scene object, and
 * tells whether it needs frames.
 */
#include "engine/Component.h"

#include "engine/Runtime.h"
#include "engine/SceneObject.h"

namespace CoinShell::Engine {

Runtime& Component::GetRuntime() const {
    return object_->GetRuntime();
}

void Component::SetEnabled(bool enabled) {
    if (enabled_ == enabled) {
        return;
    }
    enabled_ = enabled;
    // Before Awake or on an inactive object only the flag changes; the Runtime is not told.
    if (!awoken_ || !object_->IsActiveInHierarchy()) {
        return;
    }
    if (enabled) {
        GetRuntime().EnableComponent(*this);
    } else {
        GetRuntime().DisableComponent(*this);
    }
}

// Until this has run once, a component without an override still counts as needing every frame.
void Component::Update() {
    updateIsEmpty_ = true;
}

bool Component::NeedsEveryFrame() const {
    return !updateIsEmpty_ && cadence_ == UpdateCadence::EveryFrame && started_ && enabled_ && IsAlive() &&
           object_->IsActiveInHierarchy();
}

// IsAlive is tested before object_ is dereferenced.
bool Component::IsActiveAndEnabled() const {
    return IsAlive() && awoken_ && enabled_ && object_->IsActiveInHierarchy();
}

RoutineHandle Component::StartCoroutine(Routine routine) {
    return GetRuntime().StartRoutine(*this, std::move(routine));
}

void Component::StopCoroutine(RoutineHandle handle) {
    GetRuntime().StopRoutine(handle);
}

void Component::StopAllCoroutines() {
    GetRuntime().StopRoutinesOf(*this);
}

}  // namespace CoinShell::Engine
