#include "engine/RoutineScheduler.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <utility>

#include "engine/Http.h"
#include "engine/Log.h"

namespace CoinShell::Engine {

namespace {
// Sums of frame deltas drift by a few ulps; a wait that is due "now" must not slip a frame.
constexpr double DUE_TOLERANCE = 1e-9;

// The seconds a float wait stands for: 0.1f is read as 0.1, not as 0.100000001490116, so a wait
// is due on the frame at which that much time has passed.
// A NaN would break the timer queue's order, so it waits no time at all.
double Seconds(float seconds) {
    if (std::isnan(seconds)) {
        return 0;
    }
    char text[32];
    auto written = std::to_chars(text, text + sizeof text, seconds);
    double value = seconds;
    std::from_chars(text, written.ptr, value);
    return value;
}
}  // namespace

RoutineScheduler::RoutineScheduler() = default;

RoutineScheduler::~RoutineScheduler() {
    // Ended first: a fetch that completes while the routines are torn down finds no scheduler.
    EndLife();
    StopAll();
}

RoutineHandle RoutineScheduler::Start(const Component* owner, Routine routine, const Clock& clock) {
    if (!routine.Valid()) {
        return {};
    }
    std::uint64_t id = ++lastId_;
    entries_.emplace(id, Entry{routine.Release(), owner});
    byOwner_[owner].insert(id);
    Step(id, clock);
    return RoutineHandle{id};
}

void RoutineScheduler::Stop(RoutineHandle handle) {
    auto it = entries_.find(handle.id);
    if (it == entries_.end()) {
        return;
    }
    if (it->second.running) {
        // A routine stopping itself: its frame is destroyed once the current step returns.
        it->second.stopRequested = true;
        return;
    }
    Destroy(handle.id);
}

void RoutineScheduler::StopOwner(const Component* owner) {
    auto it = byOwner_.find(owner);
    if (it == byOwner_.end()) {
        return;
    }
    auto ids = std::move(it->second);
    byOwner_.erase(it);
    for (auto id : ids) {
        Stop(RoutineHandle{id});
    }
}

void RoutineScheduler::StopAll() {
    byOwner_.clear();
    std::vector<std::uint64_t> ids;
    ids.reserve(entries_.size());
    for (auto& [id, entry] : entries_) {
        ids.push_back(id);
    }
    for (auto id : ids) {
        Stop(RoutineHandle{id});
    }
}

void RoutineScheduler::Destroy(std::uint64_t id) {
    auto it = entries_.find(id);
    if (it == entries_.end()) {
        return;
    }
    auto handle = it->second.handle;
    if (auto owned = byOwner_.find(it->second.owner); owned != byOwner_.end()) {
        owned->second.erase(id);
        if (owned->second.empty()) {
            byOwner_.erase(owned);
        }
    }
    if (it->second.timed) {
        ++staleTimers_;
    }
    entries_.erase(it);
    // Waits still queued for this id are skipped when they come up, or dropped in a rebuild.
    handle.destroy();
}

void RoutineScheduler::Step(std::uint64_t id, const Clock& clock) {
    auto it = entries_.find(id);
    if (it == entries_.end()) {
        return;
    }
    auto handle = it->second.handle;
    it->second.running = true;
    it->second.timed = false;
    handle.resume();
    // The step may have started other routines, so the map may have moved.
    it = entries_.find(id);
    it->second.running = false;
    if (it->second.stopRequested) {
        Destroy(id);
        return;
    }
    auto& promise = handle.promise();
    if (handle.done()) {
        auto error = promise.error;
        Destroy(id);
        if (error) {
            Log::Exception(error);
        }
        return;
    }
    Schedule(id, std::exchange(promise.wait, {}), clock);
}

void RoutineScheduler::Schedule(std::uint64_t id, Wait wait, const Clock& clock) {
    bool timed =
        std::holds_alternative<WaitForSeconds>(wait) || std::holds_alternative<WaitForSecondsRealtime>(wait);
    entries_.at(id).timed = timed;
    if (auto* seconds = std::get_if<WaitForSeconds>(&wait)) {
        staged_.push_back(
            {Clocks::Scaled, {clock.time + Seconds(seconds->seconds), ++seq_, id}, clock.frame});
    } else if (auto* real = std::get_if<WaitForSecondsRealtime>(&wait)) {
        staged_.push_back({Clocks::Real, {clock.realTime + Seconds(real->seconds), ++seq_, id}, clock.frame});
    } else if (auto* fetch = std::get_if<WaitForFetch>(&wait); fetch && *fetch) {
        auto frame = clock.frame;
        (*fetch)->OnDone([self = WeakRef<RoutineScheduler>(this), id, frame] {
            if (self) {
                self->fetched_.push_back({id, frame});
            }
        });
    } else {
        nextFrame_.push_back({id, clock.frame});
    }
}

bool RoutineScheduler::PopDue(Heap& heap, double now, const Clock& clock) {
    bool resumed = false;
    while (!heap.empty() && heap.top().due <= now + DUE_TOLERANCE) {
        auto id = heap.top().id;
        heap.pop();
        if (!entries_.contains(id)) {
            --staleTimers_;
            continue;
        }
        Step(id, clock);
        resumed = true;
    }
    return resumed;
}

void RoutineScheduler::DropStaleTimers() {
    // Many long waits that were stopped would otherwise stay queued until they fall due.
    if (staleTimers_ < 1024 || staleTimers_ * 2 < QueuedTimerCount()) {
        return;
    }
    auto live = [this](std::uint64_t id) { return entries_.contains(id); };
    std::erase_if(staged_, [&](const Staged& s) { return !live(s.timer.id); });
    for (Heap* heap : {&scaled_, &real_}) {
        std::vector<Timer> kept;
        while (!heap->empty()) {
            if (live(heap->top().id)) {
                kept.push_back(heap->top());
            }
            heap->pop();
        }
        *heap = Heap(std::greater<Timer>(), std::move(kept));
    }
    staleTimers_ = 0;
}

RoutineScheduler::Due RoutineScheduler::NextDue(const Clock& clock) {
    Due due;
    auto live = [this](std::uint64_t id) { return entries_.contains(id); };
    auto waiting = [&](const std::vector<FrameWait>& waits) {
        return std::any_of(waits.begin(), waits.end(), [&](const FrameWait& w) { return live(w.id); });
    };
    if (waiting(nextFrame_) || waiting(fetched_)) {
        due.now = true;
        return due;
    }
    auto earliest = [](std::optional<double>& at, double time) {
        if (!at || time < *at) {
            at = time;
        }
    };
    for (auto& s : staged_) {
        if (live(s.timer.id)) {
            earliest(s.clock == Clocks::Scaled ? due.scaled : due.real, s.timer.due);
        }
    }
    for (auto [heap, at] : {std::pair{&scaled_, &due.scaled}, std::pair{&real_, &due.real}}) {
        while (!heap->empty() && !live(heap->top().id)) {
            heap->pop();
            --staleTimers_;
        }
        if (!heap->empty()) {
            earliest(*at, heap->top().due);
        }
    }
    // A wait that is over by the clocks of this frame resumes on the next one.
    due.now = (due.scaled && *due.scaled <= clock.time + DUE_TOLERANCE) ||
              (due.real && *due.real <= clock.realTime + DUE_TOLERANCE);
    return due;
}

bool RoutineScheduler::RunDue(const Clock& clock) {
    DropStaleTimers();
    bool resumed = false;
    // Waits yielded during this frame wait for a later one.
    auto frameWaits = std::exchange(nextFrame_, {});
    for (auto& wait : frameWaits) {
        if (wait.frame < clock.frame) {
            resumed = resumed || IsLive(RoutineHandle{wait.id});
            Step(wait.id, clock);
        } else {
            nextFrame_.push_back(wait);
        }
    }

    auto staged = std::exchange(staged_, {});
    for (auto& s : staged) {
        if (s.frame < clock.frame) {
            (s.clock == Clocks::Scaled ? scaled_ : real_).push(s.timer);
        } else {
            staged_.push_back(s);
        }
    }
    resumed = PopDue(scaled_, clock.time, clock) || resumed;
    resumed = PopDue(real_, clock.realTime, clock) || resumed;

    auto fetched = std::exchange(fetched_, {});
    for (auto& wait : fetched) {
        if (wait.frame < clock.frame) {
            resumed = resumed || IsLive(RoutineHandle{wait.id});
            Step(wait.id, clock);
        } else {
            fetched_.push_back(wait);
        }
    }
    return resumed;
}

}  // namespace CoinShell::Engine
