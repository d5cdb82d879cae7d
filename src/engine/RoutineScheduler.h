#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <queue>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/Lifetime.h"
#include "engine/Routine.h"

namespace CoinShell::Engine {

class Component;

// Keeps started routines and resumes them when their waits are over. Timed waits sit in
// min-heaps by due time, so a frame costs what is due, not what is waiting. Fetch completions may
// arrive after the scheduler is gone; they hold a WeakRef to it.
class RoutineScheduler : public virtual Lifetime {
public:
    RoutineScheduler();
    ~RoutineScheduler();
    RoutineScheduler(const RoutineScheduler&) = delete;
    RoutineScheduler& operator=(const RoutineScheduler&) = delete;

    struct Clock {
        std::int64_t frame = 0;
        double time = 0;
        double realTime = 0;
    };

    // Runs the first step at once and keeps the routine if it waits.
    RoutineHandle Start(const Component* owner, Routine routine, const Clock& clock);
    void Stop(RoutineHandle handle);
    void StopOwner(const Component* owner);
    void StopAll();
    // Resumes every routine whose wait is over on this frame; true when it resumed any.
    bool RunDue(const Clock& clock);

    // What the next frame's RunDue has to resume: now (a next-frame wait, a finished fetch, or a
    // timed wait yielded this frame that is already over), else the earliest due time on each clock.
    struct Due {
        bool now = false;
        std::optional<double> scaled;  // game time
        std::optional<double> real;    // real time
    };
    // Not const: the timers of stopped routines that have come to the top of a queue are dropped.
    Due NextDue(const Clock& clock);

    bool IsLive(RoutineHandle handle) const { return entries_.count(handle.id) != 0; }
    size_t LiveCount() const { return entries_.size(); }
    // Timed waits held in the queues, including those of stopped routines not yet dropped.
    size_t QueuedTimerCount() const { return staged_.size() + scaled_.size() + real_.size(); }

private:
    struct Entry {
        Routine::Handle handle;
        const Component* owner;
        bool running = false;
        bool stopRequested = false;
        bool timed = false;  // its current wait sits in a timer queue
    };
    enum class Clocks { Scaled, Real };
    struct Timer {
        double due;
        std::uint64_t seq;
        std::uint64_t id;
        bool operator>(const Timer& other) const {
            return due != other.due ? due > other.due : seq > other.seq;
        }
    };
    struct Staged {
        Clocks clock;
        Timer timer;
        std::int64_t frame;
    };
    struct FrameWait {
        std::uint64_t id;
        std::int64_t frame;
    };
    using Heap = std::priority_queue<Timer, std::vector<Timer>, std::greater<Timer>>;

    void Step(std::uint64_t id, const Clock& clock);
    void Schedule(std::uint64_t id, Wait wait, const Clock& clock);
    void Destroy(std::uint64_t id);
    // Pops and resumes the waits that are due; true when it resumed any.
    bool PopDue(Heap& heap, double now, const Clock& clock);
    void DropStaleTimers();

    std::unordered_map<std::uint64_t, Entry> entries_;
    std::unordered_map<const Component*, std::unordered_set<std::uint64_t>> byOwner_;
    std::vector<FrameWait> nextFrame_;
    std::vector<Staged> staged_;
    Heap scaled_;
    Heap real_;
    std::vector<FrameWait> fetched_;
    // Timers left behind by stopped routines; the queues are rebuilt when they outnumber the live ones.
    size_t staleTimers_ = 0;
    std::uint64_t lastId_ = 0;
    std::uint64_t seq_ = 0;
};

}  // namespace CoinShell::Engine
