#pragma once

#include <memory>

namespace Engine {

class Object;

// Shared between an object and the references to it; cleared when the object is destroyed,
// so a reference can tell a destroyed object from a live one without touching freed memory.
struct ObjectToken {
    Object* object = nullptr;
};

// Base of scene objects and components: the engine's liveness test lives here.
class Object {
public:
    Object() : token_(std::make_shared<ObjectToken>(ObjectToken{this})) {}
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    virtual ~Object() { token_->object = nullptr; }

    // False once the engine has destroyed the object (its destroy callbacks have run).
    bool IsAlive() const { return token_->object != nullptr; }
    const std::shared_ptr<ObjectToken>& Token() const { return token_; }

protected:
    friend class Runtime;
    void MarkDestroyed() { token_->object = nullptr; }

private:
    std::shared_ptr<ObjectToken> token_;
};

// A reference that reads as empty once its object is destroyed.
template <typename T>
class WeakRef {
public:
    WeakRef() = default;
    WeakRef(T* object)  // NOLINT(google-explicit-constructor): a reference is made from a pointer freely.
        : token_(object ? object->Token() : nullptr), object_(object) {}

    T* Get() const { return token_ && token_->object ? object_ : nullptr; }
    T* operator->() const { return Get(); }
    explicit operator bool() const { return Get() != nullptr; }
    // True when this refers to exactly that object, live or destroyed.
    bool Refers(const T* object) const { return object_ == object && object_ != nullptr; }
    void Reset() {
        token_.reset();
        object_ = nullptr;
    }

private:
    std::shared_ptr<ObjectToken> token_;
    T* object_ = nullptr;
};

// The liveness test: present and not destroyed.
template <typename T>
bool IsAlive(const WeakRef<T>& ref) {
    return static_cast<bool>(ref);
}

}  // namespace Engine
