#pragma once

#include <cstddef>
#include <span>
#include <string_view>
#include <vector>

#include "engine/Component.h"
#include "engine/SceneObject.h"

namespace Sorvani::MiniGame::Coin {

// Searches and clean-up over a scene-tree node's subtree. Searches walk depth first in pre-order: the
// start node, then each child's whole subtree in child order. A null or destroyed start node finds
// nothing; buffered searches clear the caller's buffer and fill it, so one buffer serves many searches.
class TransformExtensions {
public:
    TransformExtensions() = delete;

    // The component of type T of the first node that has one.
    template <typename T>
    static T* FindObjectOfType(const CoinShell::Engine::SceneObject* self) {
        if (!IsPresent(self)) {
            return nullptr;
        }
        if (T* found = self->GetComponent<T>()) {
            return found;
        }
        for (std::size_t i = 0; i < self->GetChildCount(); ++i) {
            if (T* found = FindObjectOfType<T>(self->GetChild(i))) {
                return found;
            }
        }
        return nullptr;
    }

    template <typename T>
    static std::vector<T*>* FindObjectsOfType(const CoinShell::Engine::SceneObject* self,
                                              std::vector<T*>* buffer) {
        return Collect(self, buffer,
                       [](const CoinShell::Engine::SceneObject& node) { return node.GetComponent<T>(); });
    }

    // The first node named value decides its whole subtree: its component of type T, or none for that
    // subtree, whose descendants are then not searched; the walk goes on with its next sibling.
    template <typename T>
    static T* FindObjectOfTypeByName(const CoinShell::Engine::SceneObject* self, std::string_view value) {
        if (!IsPresent(self)) {
            return nullptr;
        }
        if (self->GetName() == value) {
            return self->GetComponent<T>();
        }
        for (std::size_t i = 0; i < self->GetChildCount(); ++i) {
            if (T* found = FindObjectOfTypeByName<T>(self->GetChild(i), value)) {
                return found;
            }
        }
        return nullptr;
    }

    template <typename T>
    static std::vector<T*>* FindObjectsOfTypeByName(const CoinShell::Engine::SceneObject* self,
                                                    std::string_view value, std::vector<T*>* buffer) {
        return Collect(self, buffer, [value](const CoinShell::Engine::SceneObject& node) -> T* {
            return node.GetName() == value ? node.GetComponent<T>() : nullptr;
        });
    }

    template <typename T>
    static std::vector<T*>* FindObjectsOfTypeByNameContains(const CoinShell::Engine::SceneObject* self,
                                                            std::string_view value, std::vector<T*>* buffer) {
        return Collect(self, buffer, [value](const CoinShell::Engine::SceneObject& node) -> T* {
            return Contains(node.GetName(), value) ? node.GetComponent<T>() : nullptr;
        });
    }

    static CoinShell::Engine::SceneObject* FindObjectByName(CoinShell::Engine::SceneObject* self,
                                                            std::string_view value);
    static std::vector<CoinShell::Engine::SceneObject*>* FindObjectsByName(
        CoinShell::Engine::SceneObject* self, std::string_view value,
        std::vector<CoinShell::Engine::SceneObject*>* buffer);
    // An empty value is contained in every name.
    static std::vector<CoinShell::Engine::SceneObject*>* FindObjectsByNameContains(
        CoinShell::Engine::SceneObject* self, std::string_view value,
        std::vector<CoinShell::Engine::SceneObject*>* buffer);

    // Ordinary destroy of every direct child's object, from the last child to the first; the children stay
    // in place until the end of the frame.
    static void DestroyChildren(CoinShell::Engine::SceneObject& self);
    // As above, sparing ignoreObject; a null ignoreObject spares nothing.
    static void DestroyChildren(CoinShell::Engine::SceneObject& self,
                                const CoinShell::Engine::SceneObject* ignoreObject);
    // As above, sparing every child held in the array.
    static void DestroyChildren(CoinShell::Engine::SceneObject& self,
                                std::span<CoinShell::Engine::SceneObject* const> ignoreObjects);
    // As above, sparing every child held in the list.
    static void DestroyChildren(CoinShell::Engine::SceneObject& self,
                                const std::vector<CoinShell::Engine::SceneObject*>& ignoreObjects);
    // Immediate destroy of every direct child's object, from the last child to the first.
    static void DestroyImmediateChildren(CoinShell::Engine::SceneObject& self);

private:
    static bool IsPresent(const CoinShell::Engine::SceneObject* node) { return node && node->IsAlive(); }
    static bool Contains(std::string_view name, std::string_view value) {
        return name.find(value) != std::string_view::npos;
    }

    // Appends, in walk order, the non-null result of pick for every node of the subtree.
    template <typename Result, typename Node, typename Pick>
    static std::vector<Result*>* Collect(Node* self, std::vector<Result*>* buffer, Pick pick) {
        if (!buffer) {
            return nullptr;
        }
        buffer->clear();
        if (IsPresent(self)) {
            Walk(*self, *buffer, pick);
        }
        return buffer;
    }

    template <typename Result, typename Node, typename Pick>
    static void Walk(Node& node, std::vector<Result*>& buffer, Pick& pick) {
        if (Result* found = pick(node)) {
            buffer.push_back(found);
        }
        for (std::size_t i = 0; i < node.GetChildCount(); ++i) {
            Walk(*node.GetChild(i), buffer, pick);
        }
    }

    template <typename Spared>
    static void DestroyChildrenExcept(CoinShell::Engine::SceneObject& self, Spared spared);
};

}  // namespace Sorvani::MiniGame::Coin
