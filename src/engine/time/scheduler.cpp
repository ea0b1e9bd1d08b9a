/*
 * Keeps two process-wide lists, coroutine entries and delayed calls, each entry tagged with a raw
 * pointer to its owning component. start runs a routine to its first wait; the mark functions,
 * called by the awaitables, record in the promise when it may go on, and runFrame or
 * afterFixedStep resumes it. Stopping or cancelling flags an entry as dead but leaves it in its
 * list until compact runs at the end of runFrame, so the loops can keep indexing while callbacks
 * change the lists. forget has to run before an owner goes away.
 */
#include "engine/time/scheduler.hpp"

#include <algorithm>
#include <memory>

#include "engine/core/component.hpp"
#include "engine/core/log.hpp"
#include "engine/core/object.hpp"
#include "engine/time/clock.hpp"

namespace eng {
namespace detail {
void markSeconds(Routine::promise_type& p, double seconds) {
    p.wait = Routine::promise_type::Wait::Seconds;
    // Counted from the current frame's time: a wait of 2 that starts at 1.5 is due at 3.5. The
    // frame number below keeps even wait(0) from resuming in the same frame.
    p.due = Time::time() + seconds;
    p.frame = Time::frameCount();
}
void markFrame(Routine::promise_type& p) {
    p.wait = Routine::promise_type::Wait::Frame;
    p.frame = Time::frameCount();
}
}  // namespace detail

namespace scheduler {
namespace {

struct RoutineEntry {
    static void* operator new(std::size_t n) { return recycle::take(n); }
    static void operator delete(void* p, std::size_t n) noexcept { recycle::give(p, n); }
    Component* owner;
    std::string name;
    Routine::Handle handle;
    bool dead = false;
    bool running = false;
};

struct InvokeEntry {
    Component* owner;
    std::string op;
    double due;
    // Negative means the call runs once; otherwise it is the interval, and zero repeats in every
    // frame.
    double repeat;
    // Frame of creation or of the latest firing; the call waits for a later one, so it runs at
    // most once per frame.
    uint64_t frame;
    bool dead = false;
};

struct State {
    // Held by pointer so that a RoutineEntry* stays valid when a resumed routine starts others and
    // the vector grows.
    std::vector<std::unique_ptr<RoutineEntry>> routines;
    std::vector<InvokeEntry> invokes;
    bool compactRoutines = false;
    bool compactInvokes = false;
};
State& st() {
    static State s;
    return s;
}

void destroyHandle(RoutineEntry& e) {
    if (e.handle) {
        auto h = e.handle;
        // Cleared before destroy, since destructors of the routine's locals may call back into the
        // scheduler.
        e.handle = {};
        h.destroy();
    }
}

void kill(RoutineEntry& e) {
    if (e.dead) return;
    e.dead = true;
    st().compactRoutines = true;
    // A coroutine may be destroyed only while suspended, so one that stops itself keeps its frame
    // until resume gets control back.
    if (!e.running) destroyHandle(e);
}

// Resumes one routine; it may start or stop routines (this one included) while it runs.
void resume(RoutineEntry* e) {
    e->running = true;
    e->handle.promise().wait = Routine::promise_type::Wait::None;
    e->handle.resume();
    e->running = false;
    // The promise lives in the coroutine frame, so the error is dealt with before destroyHandle
    // frees it.
    auto& p = e->handle.promise();
    if (p.error) {
        try {
            std::rethrow_exception(p.error);
        } catch (const std::exception& ex) {
            log::write("routine " + e->name + " on " + e->owner->object().name +
                       " stopped: " + ex.what());
        } catch (...) {
            log::write("routine " + e->name + " on " + e->owner->object().name + " stopped");
        }
        p.error = nullptr;
        e->dead = true;
        st().compactRoutines = true;
    }
    if (e->dead || e->handle.done()) {
        e->dead = true;
        st().compactRoutines = true;
        destroyHandle(*e);
    }
}

bool due(const Routine::promise_type& p) {
    using W = Routine::promise_type::Wait;
    uint64_t frame = Time::frameCount();
    switch (p.wait) {
        case W::Frame:
            return frame > p.frame;
        case W::Seconds:
            // Epsilon absorbs rounding: a due time of 2.0 is met at 1.9999995.
            return frame > p.frame && Time::time() + Time::epsilon >= p.due;
        case W::Poll:
            return p.ready && p.ready();
        // Resumed by afterFixedStep, not by the per-frame pass.
        case W::FixedStep:
        case W::None:
            return false;
    }
    return false;
}

// A wait condition that fails (a scene object gone missing) stops its routine with one line.
bool dueOrStopped(RoutineEntry* e) {
    try {
        return due(e->handle.promise());
    } catch (const std::exception& ex) {
        log::write("routine " + e->name + " on " + e->owner->object().name + " stopped: " + ex.what());
    } catch (...) {
        log::write("routine " + e->name + " on " + e->owner->object().name + " stopped");
    }
    kill(*e);
    return false;
}

void compact() {
    auto& s = st();
    if (s.compactRoutines) {
        // A dead routine that is still running is kept; resume sets the flag again when it
        // returns, so a later pass erases it.
        std::erase_if(s.routines, [](const auto& e) { return e->dead && !e->running; });
        s.compactRoutines = false;
    }
    if (s.compactInvokes) {
        std::erase_if(s.invokes, [](const auto& e) { return e.dead; });
        s.compactInvokes = false;
    }
}

}  // namespace

void start(Component& owner, std::string name, Routine routine) {
    auto h = routine.release();
    if (!h) return;
    auto entry = std::make_unique<RoutineEntry>();
    entry->owner = &owner;
    entry->name = std::move(name);
    entry->handle = h;
    RoutineEntry* e = entry.get();
    // Listed before the first run, so the routine can already be found or stopped by name from
    // inside itself.
    st().routines.push_back(std::move(entry));
    resume(e);
}

void stop(Component& owner, std::string_view name) {
    for (auto& e : st().routines)
        if (e->owner == &owner && e->name == name) kill(*e);
}

void stopAll(Component& owner) {
    for (auto& e : st().routines)
        if (e->owner == &owner) kill(*e);
}

bool running(const Component& owner, std::string_view name) {
    for (auto& e : st().routines)
        if (e->owner == &owner && !e->dead && e->name == name) return true;
    return false;
}

size_t count(const Component& owner) {
    size_t n = 0;
    for (auto& e : st().routines)
        if (e->owner == &owner && !e->dead) ++n;
    return n;
}

void invoke(Component& owner, std::string op, double delay, double repeat) {
    st().invokes.push_back(
        {&owner, std::move(op), Time::time() + delay, repeat, Time::frameCount(), false});
}

void cancelInvoke(Component& owner, std::string_view op) {
    for (auto& e : st().invokes)
        if (e.owner == &owner && e.op == op) e.dead = true;
    st().compactInvokes = true;
}

void cancelAllInvokes(Component& owner) {
    for (auto& e : st().invokes)
        if (e.owner == &owner) e.dead = true;
    st().compactInvokes = true;
}

bool invoking(const Component& owner, std::string_view op) {
    for (auto& e : st().invokes)
        if (e.owner == &owner && !e.dead && e.op == op) return true;
    return false;
}

bool invokingAny(const Component& owner) {
    for (auto& e : st().invokes)
        if (e.owner == &owner && !e.dead) return true;
    return false;
}

void runFrame() {
    auto& s = st();
    // Only what exists now; routines started meanwhile have already run to their first wait.
    size_t n = s.routines.size();
    for (size_t i = 0; i < n; ++i) {
        RoutineEntry* e = s.routines[i].get();
        if (e->dead || e->running || !dueOrStopped(e)) continue;
        resume(e);
    }
    double now = Time::time();
    uint64_t frame = Time::frameCount();
    n = s.invokes.size();
    for (size_t i = 0; i < n; ++i) {
        if (s.invokes[i].dead || frame <= s.invokes[i].frame) continue;
        if (now + Time::epsilon < s.invokes[i].due) continue;
        Component* owner = s.invokes[i].owner;
        std::string op = s.invokes[i].op;  // the call may grow the list
        // The entry is brought up to date before the call, as callOp may reallocate the list or
        // cancel this very entry.
        if (s.invokes[i].repeat >= 0) {
            // Steps from the previous due time, not from now, so lateness does not add up: due at
            // 1.0 with repeat 0.5, a call fired at 1.02 is next due at 1.5. After a long frame,
            // missed calls catch up one per frame.
            s.invokes[i].due += s.invokes[i].repeat;
            s.invokes[i].frame = frame;
        } else {
            s.invokes[i].dead = true;
            s.compactInvokes = true;
        }
        owner->callOp(op);
    }
    compact();
}

void afterFixedStep() {
    auto& s = st();
    size_t n = s.routines.size();
    for (size_t i = 0; i < n; ++i) {
        RoutineEntry* e = s.routines[i].get();
        if (e->dead || e->running) continue;
        // Each index is visited once, so a routine that awaits another fixed step here resumes
        // after the next one.
        if (e->handle.promise().wait == Routine::promise_type::Wait::FixedStep) resume(e);
    }
}

void forget(Component& owner) {
    stopAll(owner);
    cancelAllInvokes(owner);
    // A routine may be destroying its own component: its entry stays until it returns.
    for (auto& e : st().routines)
        if (e->owner == &owner && e->running) e->dead = true;
}

void reset() {
    auto& s = st();
    // Destroys frames without checking the running flag, so reset has to be called from outside
    // any routine.
    for (auto& e : s.routines) destroyHandle(*e);
    s.routines.clear();
    s.invokes.clear();
}

}  // namespace scheduler
}  // namespace eng
