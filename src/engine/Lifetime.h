#pragma once

#include <memory>

namespace CoinShell::Engine {

// Shared between an owner and the references to it; cleared when the owner's life ends, so a reference
// can tell an ended owner from a live one without touching freed memory. Read on the owner's thread.
struct LifeToken {
    bool alive = true;
};

// The one liveness guard of the program: a class whose callbacks may run after it is gone derives from
// this (engine objects do, through Object), and its callbacks capture a WeakRef to it in place of a raw
// `this`. Derived virtually, so that a class with two such bases (an engine object that is also a store
// listener) has one life.
class Lifetime {
public:
    Lifetime() : token_(std::make_shared<LifeToken>()) {}
    Lifetime(const Lifetime&) = delete;
    Lifetime& operator=(const Lifetime&) = delete;

    // False once the owner's life has ended (destroyed, or ended early with EndLife).
    bool IsAlive() const { return token_->alive; }
    const std::shared_ptr<LifeToken>& Token() const { return token_; }

protected:
    ~Lifetime() { token_->alive = false; }
    // Ends the life before the owner's memory goes: a destructor whose members may still call back
    // while they are torn down calls this first.
    void EndLife() { token_->alive = false; }

private:
    std::shared_ptr<LifeToken> token_;
};

// A reference that reads as empty once its owner's life has ended. Copies may travel to other threads;
// Get is called on the owner's thread.
template <typename T>
class WeakRef {
public:
    WeakRef() = default;
    WeakRef(T* object)  // NOLINT(google-explicit-constructor): a reference is made from a pointer freely.
        : token_(object ? object->Token() : nullptr), object_(object) {}

    T* Get() const { return token_ && token_->alive ? object_ : nullptr; }
    T* operator->() const { return Get(); }
    explicit operator bool() const { return Get() != nullptr; }
    // True when this refers to exactly that object, live or destroyed.
    bool Refers(const T* object) const { return object_ == object && object_ != nullptr; }
    void Reset() {
        token_.reset();
        object_ = nullptr;
    }

private:
    std::shared_ptr<LifeToken> token_;
    T* object_ = nullptr;
};

// The liveness test: present and not ended.
template <typename T>
bool IsAlive(const WeakRef<T>& ref) {
    return static_cast<bool>(ref);
}

}  // namespace CoinShell::Engine
