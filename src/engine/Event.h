#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace CoinShell::Engine {

// A multicast event: listeners run in subscription order. Unsubscribing uses the token that
// Subscribe returned, since std::function cannot be compared.
template <typename... Args>
class Event {
public:
    using Listener = std::function<void(Args...)>;
    using Token = std::uint64_t;

    Token Subscribe(Listener listener) {
        Token token = ++lastToken_;
        auto next = listeners_ ? std::make_shared<List>(*listeners_) : std::make_shared<List>();
        next->push_back({token, std::move(listener)});
        listeners_ = std::move(next);
        return token;
    }

    void Unsubscribe(Token token) {
        auto subscribed = [token](const Entry& e) { return e.token == token; };
        if (!listeners_ || std::none_of(listeners_->begin(), listeners_->end(), subscribed)) {
            return;
        }
        auto next = std::make_shared<List>(*listeners_);
        std::erase_if(*next, subscribed);
        listeners_ = std::move(next);
    }

    bool HasListeners() const { return listeners_ && !listeners_->empty(); }
    size_t ListenerCount() const { return listeners_ ? listeners_->size() : 0; }

    // The listeners as they were when the invocation began run, so that a listener may subscribe or
    // unsubscribe while the event runs. A change replaces the list rather than editing it, so an
    // invocation only holds on to the list it runs, and raising an event copies nothing.
    void Invoke(Args... args) const {
        const std::shared_ptr<const List> running = listeners_;
        if (!running) {
            return;
        }
        for (const Entry& entry : *running) {
            entry.listener(args...);
        }
    }

private:
    struct Entry {
        Token token;
        Listener listener;
    };
    using List = std::vector<Entry>;
    std::shared_ptr<const List> listeners_;
    Token lastToken_ = 0;
};

}  // namespace CoinShell::Engine
