#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace Engine {

// A multicast event: listeners run in subscription order. Unsubscribing uses the token that
// Subscribe returned, since std::function cannot be compared.
template <typename... Args>
class Event {
public:
    using Listener = std::function<void(Args...)>;
    using Token = std::uint64_t;

    Token Subscribe(Listener listener) {
        Token token = ++lastToken_;
        listeners_.push_back({token, std::move(listener)});
        return token;
    }

    void Unsubscribe(Token token) {
        std::erase_if(listeners_, [token](const Entry& e) { return e.token == token; });
    }

    bool HasListeners() const { return !listeners_.empty(); }
    size_t ListenerCount() const { return listeners_.size(); }

    // A copy is iterated so that a listener may subscribe or unsubscribe while the event runs.
    void Invoke(Args... args) const {
        auto snapshot = listeners_;
        for (auto& entry : snapshot) {
            entry.listener(args...);
        }
    }

private:
    struct Entry {
        Token token;
        Listener listener;
    };
    std::vector<Entry> listeners_;
    Token lastToken_ = 0;
};

}  // namespace Engine
