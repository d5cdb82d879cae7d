#pragma once

#include "engine/Lifetime.h"

namespace CoinShell::Engine {

// Base of scene objects and components: the engine's liveness test lives here, on the program's one
// liveness guard (Lifetime); the engine ends an object's life when it destroys it, before its memory goes.
class Object : public virtual Lifetime {
public:
    Object() = default;
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    virtual ~Object() = default;

protected:
    friend class Runtime;
    void MarkDestroyed() { EndLife(); }
};

}  // namespace CoinShell::Engine
