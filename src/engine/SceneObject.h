#pragma once

#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/Component.h"
#include "engine/Object.h"

namespace CoinShell::Engine {

class Component;
class Runtime;

// A node of the scene tree: a name, an active flag, a layer, ordered children and components.
// It is also the node that the scene-tree helpers walk.
class SceneObject : public Object {
public:
    const std::string& GetName() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }

    int GetLayer() const { return layer_; }
    void SetLayer(int layer) { layer_ = layer; }

    bool IsActiveSelf() const { return activeSelf_; }
    // Active itself and every ancestor active.
    bool IsActiveInHierarchy() const {
        for (const SceneObject* o = this; o; o = o->parent_) {
            if (!o->activeSelf_) {
                return false;
            }
        }
        return true;
    }
    // Deactivating ends the routines of every component below; activating wakes what was never woken.
    void SetActive(bool active);

    SceneObject* GetParent() const { return parent_; }
    size_t GetChildCount() const { return children_.size(); }
    SceneObject* GetChild(size_t index) const {
        return index < children_.size() ? children_[index].get() : nullptr;
    }
    // Moves this object under another parent (or to the roots when null), at the end of its children.
    void SetParent(SceneObject* parent);

    template <typename T, typename... Args>
    T& AddComponent(Args&&... args) {
        static_assert(std::is_base_of_v<Component, T>);
        auto component = std::make_unique<T>(std::forward<Args>(args)...);
        T& ref = *component;
        Attach(std::move(component));
        return ref;
    }

    // The first live component of type T, or none.
    template <typename T>
    T* GetComponent() const {
        for (auto& c : components_) {
            if (auto* t = dynamic_cast<T*>(c.get()); t && c->IsAlive()) {
                return t;
            }
        }
        return nullptr;
    }

    const std::vector<std::unique_ptr<Component>>& GetComponents() const { return components_; }
    Runtime& GetRuntime() const { return *runtime_; }

private:
    friend class Runtime;
    SceneObject(Runtime& runtime, std::string name) : runtime_(&runtime), name_(std::move(name)) {}
    void Attach(std::unique_ptr<Component> component);

    Runtime* runtime_;
    std::string name_;
    int layer_ = 0;
    bool activeSelf_ = true;
    bool destroyQueued_ = false;
    SceneObject* parent_ = nullptr;
    std::vector<std::unique_ptr<SceneObject>> children_;
    std::vector<std::unique_ptr<Component>> components_;
};

}  // namespace CoinShell::Engine
