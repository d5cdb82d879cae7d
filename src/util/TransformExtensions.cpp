#include "util/TransformExtensions.h"

#include <algorithm>

#include "engine/Runtime.h"
#include "util/ArrayExtensions.h"

using namespace CoinShell;

namespace Sorvani::MiniGame::Coin {

Engine::SceneObject* TransformExtensions::FindObjectByName(Engine::SceneObject* self,
                                                           std::string_view value) {
    if (!IsPresent(self)) {
        return nullptr;
    }
    if (self->GetName() == value) {
        return self;
    }
    for (std::size_t i = 0; i < self->GetChildCount(); ++i) {
        // The first hit ends the loop at each level on the way up, so later siblings are not
        // visited.
        if (auto* found = FindObjectByName(self->GetChild(i), value)) {
            return found;
        }
    }
    return nullptr;
}

std::vector<Engine::SceneObject*>* TransformExtensions::FindObjectsByName(
    Engine::SceneObject* self, std::string_view value, std::vector<Engine::SceneObject*>* buffer) {
    // The view is captured without copying its text, which is enough because the walk ends before
    // Collect returns.
    return Collect(self, buffer,
                   [value](Engine::SceneObject& node) { return node.GetName() == value ? &node : nullptr; });
}

std::vector<Engine::SceneObject*>* TransformExtensions::FindObjectsByNameContains(
    Engine::SceneObject* self, std::string_view value, std::vector<Engine::SceneObject*>* buffer) {
    return Collect(self, buffer, [value](Engine::SceneObject& node) {
        return Contains(node.GetName(), value) ? &node : nullptr;
    });
}

template <typename Spared>
void TransformExtensions::DestroyChildrenExcept(Engine::SceneObject& self, Spared spared) {
    // The count is read once; the walk from the end leaves the indexes still to visit unchanged.
    std::size_t count = self.GetChildCount();
    // The test reads i before lowering it: three children give 2, 1, 0, and with none the body
    // never runs, although i is unsigned.
    for (std::size_t i = count; i-- > 0;) {
        Engine::SceneObject* child = self.GetChild(i);
        // Null children are dropped before spared is asked, so a null ignoreObject or a null list
        // entry matches no child.
        if (child && !spared(child)) {
            self.GetRuntime().Destroy(*child);
        }
    }
}

void TransformExtensions::DestroyChildren(Engine::SceneObject& self) {
    DestroyChildrenExcept(self, [](const Engine::SceneObject*) { return false; });
}

void TransformExtensions::DestroyChildren(Engine::SceneObject& self,
                                          const Engine::SceneObject* ignoreObject) {
    DestroyChildrenExcept(self,
                          [ignoreObject](const Engine::SceneObject* child) { return child == ignoreObject; });
}

void TransformExtensions::DestroyChildren(Engine::SceneObject& self,
                                          std::span<Engine::SceneObject* const> ignoreObjects) {
    DestroyChildrenExcept(self, [ignoreObjects](Engine::SceneObject* child) {
        return ArrayExtensions::Contains(ignoreObjects, child);
    });
}

void TransformExtensions::DestroyChildren(Engine::SceneObject& self,
                                          const std::vector<Engine::SceneObject*>& ignoreObjects) {
    DestroyChildrenExcept(self, [&ignoreObjects](Engine::SceneObject* child) {
        return std::find(ignoreObjects.begin(), ignoreObjects.end(), child) != ignoreObjects.end();
    });
}

void TransformExtensions::DestroyImmediateChildren(Engine::SceneObject& self) {
    std::size_t count = self.GetChildCount();
    // A child that leaves the list at once shifts only the positions after it, so the lower
    // indexes stay right.
    for (std::size_t i = count; i-- > 0;) {
        if (Engine::SceneObject* child = self.GetChild(i)) {
            self.GetRuntime().DestroyImmediate(*child);
        }
    }
}

}  // namespace Sorvani::MiniGame::Coin
