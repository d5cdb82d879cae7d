/*
 * Changes the active flag, the parent and the components of scene nodes, and tells the engine
 * about it. A node is owned by its parent's child list or by the engine's roots, so a move carries
 * the owning pointer from one list to the end of another.
 */
#include "engine/SceneObject.h"

#include <algorithm>

#include "engine/Component.h"
#include "engine/Runtime.h"

namespace CoinShell::Engine {

void SceneObject::SetActive(bool active) {
    if (activeSelf_ == active || !IsAlive()) {
        return;
    }
    // Read before the flag flips, as a deactivated object reads inactive afterwards. Switching off
    // below an inactive parent calls nothing, while switching on there still calls OnActivated.
    bool wasActive = IsActiveInHierarchy();
    activeSelf_ = active;
    if (wasActive && !active) {
        runtime_->OnDeactivated(*this);
    } else if (!wasActive && active) {
        runtime_->OnActivated(*this);
    }
}

void SceneObject::SetParent(SceneObject* parent) {
    if (parent == parent_ || parent == this) {
        return;
    }
    for (SceneObject* p = parent; p; p = p->parent_) {
        if (p == this) {
            return;  // a node cannot move below itself
        }
    }
    auto owned = runtime_->Detach(*this);
    if (!owned) {
        return;
    }
    parent_ = parent;
    if (parent) {
        parent->children_.push_back(std::move(owned));
    } else {
        runtime_->roots_.push_back(std::move(owned));
    }
}

void SceneObject::Attach(std::unique_ptr<Component> component) {
    Component& ref = *component;
    // The back pointer and the ownership are both set before Register, so whatever it runs can
    // already reach the object.
    ref.object_ = this;
    components_.push_back(std::move(component));
    runtime_->Register(ref);
}

}  // namespace CoinShell::Engine
