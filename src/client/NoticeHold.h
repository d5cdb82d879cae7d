#pragma once

#include <cstddef>
#include <deque>
#include <string>
#include <utility>

namespace Sorvani::MiniGame::Coin {

// The notices sent to the page before it can receive them, kept in order until it can. The hold is
// bounded: beyond MAX_HELD the oldest notice is dropped with a warning.
class NoticeHold {
public:
    static constexpr std::size_t MAX_HELD = 32;
    using Notice = std::pair<std::string, std::string>;

    // True while notices are held rather than sent.
    bool IsHolding() const { return holding_; }
    // Keeps a notice (key and value) and logs that it is held.
    void Hold(const std::string& key, const std::string& value);
    // Ends the hold for good and hands over what was held, oldest first.
    std::deque<Notice> Release();

private:
    bool holding_ = true;
    std::deque<Notice> held_;
};

}  // namespace Sorvani::MiniGame::Coin
