#pragma once

#include <coroutine>
#include <cstdint>
#include <exception>
#include <memory>
#include <utility>
#include <variant>

namespace CoinShell::Platform {
class HttpRequest;
}

namespace CoinShell::Engine {

// What a routine can wait for. A routine yields one of these with co_await.
struct WaitForNextFrame {};
// Seconds of scaled game time: stands still while the time scale is 0.
struct WaitForSeconds {
    float seconds = 0;
};
// Seconds of real time, whatever the time scale.
struct WaitForSecondsRealtime {
    float seconds = 0;
};
// The completion of an HTTP GET fetch: co_await the request that Http::Get returned.
using WaitForFetch = std::shared_ptr<Platform::HttpRequest>;

using Wait =
    std::variant<std::monostate, WaitForNextFrame, WaitForSeconds, WaitForSecondsRealtime, WaitForFetch>;

// A frame-stepped routine: a C++20 coroutine, created suspended. Start it with
// Component::StartCoroutine, which runs its first step inside the call; each co_await ends a step,
// and the engine resumes the routine on a later frame once the wait is over.
class Routine {
public:
    struct promise_type {
        Wait wait;
        std::exception_ptr error;

        Routine get_return_object() {
            return Routine(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() noexcept {}
        void unhandled_exception() noexcept { error = std::current_exception(); }

        std::suspend_always await_transform(WaitForNextFrame w) noexcept { return Set(w); }
        std::suspend_always await_transform(WaitForSeconds w) noexcept { return Set(w); }
        std::suspend_always await_transform(WaitForSecondsRealtime w) noexcept { return Set(w); }
        std::suspend_always await_transform(WaitForFetch w) noexcept { return Set(std::move(w)); }

    private:
        template <typename W>
        std::suspend_always Set(W w) noexcept {
            wait = std::move(w);
            return {};
        }
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle handle) : handle_(handle) {}
    Routine(Routine&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
    Routine& operator=(Routine&& other) noexcept {
        if (this != &other) {
            Reset();
            handle_ = std::exchange(other.handle_, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() { Reset(); }

    bool Valid() const { return static_cast<bool>(handle_); }
    // Hands the coroutine over to the engine, which then owns it.
    Handle Release() { return std::exchange(handle_, {}); }

private:
    void Reset() {
        if (handle_) {
            handle_.destroy();
            handle_ = {};
        }
    }
    Handle handle_;
};

// Names a started routine so that it can be stopped. Stopping a finished routine has no effect.
struct RoutineHandle {
    std::uint64_t id = 0;
    explicit operator bool() const { return id != 0; }
    friend bool operator==(const RoutineHandle&, const RoutineHandle&) = default;
};

}  // namespace CoinShell::Engine
