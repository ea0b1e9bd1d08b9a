#pragma once
// Tweens: timed changes of 1..4 floats reached through function pointers, so this library knows
// nothing about scene objects (adapters for transforms, images... build on Accessor).
//
// Records live in a pool; Tween and Sequence are small {slot, generation} handles and every call on
// a dead handle is a quiet no-op. Steady play and create/kill churn allocate nothing.
//
// Timing: positions are doubles and a pass ends once within 1e-6 s of its length, so a 0.3 s
// tween stepped at 1/60 finishes on exactly its 18th advancing update; time left over carries
// into the next pass or the next step of a sequence.
//
// Frames: anything created before or during an update() call is skipped by that call and starts
// advancing in the next one. A host whose frame holds more than the update (the engine) calls
// beginFrame() at the start of each: then everything made in a frame, before or after its update,
// first advances in the next frame's update.
//
// Sequences: children are placed on the sequence's timeline and driven by its playhead (their own
// time scale and auto-kill are not used, nor is a sequence's ease; a child looping forever plays
// once). Callbacks placed in a sequence run once per pass when the playhead reaches them, a
// callback at 0 at the start of every pass; a yoyo pass meets them in reverse order. With
// Incremental loops every pass starts where the previous one left each target: an absolute
// child's start and end move by the net change of its target over a pass (its own change when it
// is alone on that target), relative children simply keep adding; nested sequences replay from
// their own start each pass. One step plays at most 1000 passes of a sequence; the rest of a huge
// step is jumped over without their callbacks.
#include <cstddef>
#include <cstdint>
#include <utility>

#include "engine/core/callback.hpp"
#include "engine/tween/ease.hpp"

namespace eng::tw {

enum class LoopType : uint8_t { Restart, Yoyo, Incremental };
const char* name(LoopType t);

// What a tween drives: 1..4 floats read and written through function pointers (no allocation).
struct Accessor {
    void (*get)(void* ctx, float* out) = nullptr;
    void (*set)(void* ctx, const float* in) = nullptr;
    void* ctx = nullptr;
    // Optional liveness check: once it returns false the tween ends quietly (no callbacks, nothing
    // written).
    bool (*alive)(void* ctx, uint64_t token) = nullptr;
    uint64_t token = 0;
    int components = 1;  // 1..4
};

namespace detail {
struct Pool;
}

class Tween {
  public:
    Tween() = default;

    Tween& setEase(Ease e);
    // Waits before the first pass only; negative values are treated as 0. Ignored once started.
    Tween& setDelay(float seconds);
    // count: passes to play, -1 forever.
    Tween& setLoops(int count, LoopType type);
    // Loop type = the process-wide default as it is at this call.
    Tween& setLoops(int count);
    // On (default): the tween is killed when it completes. Off: it stays, complete, restartable.
    Tween& setAutoKill(bool on);
    // Multiplies dt; 0 freezes.
    Tween& setTimeScale(float scale);
    // Written values are rounded to integers.
    Tween& setSnapping(bool on);
    // Additive: each update adds only this tween's own increment to the target's current value,
    // so several relative tweens (and anything else moving the target) add up. For to() the end
    // values become the change. Must be chosen before the tween starts.
    Tween& setRelative(bool on);
    // Absolute rotations in degrees: each component's change is wrapped into [-180,180] when the
    // start values are captured; the last step writes the end angle as given (10, not 370).
    Tween& setShortestAngle(bool on);
    Tween& onComplete(Callback<void()> fn);
    Tween& onKill(Callback<void()> fn);
    Tween& onUpdate(Callback<void()> fn);

    // complete: jump to the end values and run onComplete first. onKill runs inside this call.
    // A tween whose target is gone (liveness check) ends quietly either way.
    void kill(bool complete = false);
    // Back to the captured start values, delay again, play.
    void restart();
    void pause();
    void play();

    bool isActive() const;
    bool isPlaying() const;
    bool isComplete() const;
    // Length of one pass (for a sequence: the end of its last child).
    float duration() const;
    // Time into the current pass.
    float elapsed() const;
    int completedLoops() const;
    Ease ease() const;
    LoopType loopType() const;

    bool operator==(const Tween&) const = default;

  protected:
    Tween(uint32_t slot, uint32_t gen) : slot_(slot), gen_(gen) {}
    uint32_t slot_ = UINT32_MAX;
    uint32_t gen_ = 0;
    friend struct detail::Pool;
};

// A timeline of tweens, intervals and callbacks; also just a handle. It can be filled until it
// starts playing; a tween added to it is owned and driven by it from then on.
class Sequence : public Tween {
  public:
    Sequence() = default;

    // At the current end.
    Sequence& append(Tween t);
    // At an absolute time, alongside whatever is there.
    Sequence& insert(float atTime, Tween t);
    // At 0, moving everything else later by t's length.
    Sequence& prepend(Tween t);
    Sequence& appendInterval(float seconds);
    Sequence& prependInterval(float seconds);
    Sequence& appendCallback(Callback<void()> fn);
    Sequence& insertCallback(float atTime, Callback<void()> fn);

    // The inherited setters, returning the sequence for chaining.
    Sequence& setDelay(float s) { return as(Tween::setDelay(s)); }
    Sequence& setLoops(int count, LoopType type) { return as(Tween::setLoops(count, type)); }
    Sequence& setLoops(int count) { return as(Tween::setLoops(count)); }
    Sequence& setAutoKill(bool on) { return as(Tween::setAutoKill(on)); }
    Sequence& setTimeScale(float s) { return as(Tween::setTimeScale(s)); }
    Sequence& onComplete(Callback<void()> fn) { return as(Tween::onComplete(std::move(fn))); }
    Sequence& onKill(Callback<void()> fn) { return as(Tween::onKill(std::move(fn))); }
    Sequence& onUpdate(Callback<void()> fn) { return as(Tween::onUpdate(std::move(fn))); }

  private:
    Sequence(uint32_t slot, uint32_t gen) : Tween(slot, gen) {}
    Sequence& as(Tween&) { return *this; }
    friend struct detail::Pool;
};

// Factories. The default ease and loop type are read here, at creation. Bad input (null target,
// null accessor functions) logs one line and returns a dead handle.
// Absolute: from the values captured when the tween starts running, to endValues.
Tween to(const Accessor& a, const float* endValues, float duration);
Tween fromTo(const Accessor& a, const float* from, const float* to, float duration);
// Relative and additive (see setRelative).
Tween by(const Accessor& a, const float* change, float duration);
// A plain float: the fastest path.
Tween to(float* target, float end, float duration);
Tween by(float* target, float change, float duration);
// Any float behind a getter/setter.
Tween to(Callback<float()> getter, Callback<void(float)> setter, float end,
         float duration);
Sequence sequence();

// Process-wide; read when a tween is made. Start values: OutQuad, Restart.
void setDefaultEase(Ease e);
Ease defaultEase();
void setDefaultLoopType(LoopType t);
LoopType defaultLoopType();

// Called once per frame by the engine loop, after beginFrame().
void beginFrame();
void update(float dt);
void killAll(bool complete = false);
// For tests: drops everything without callbacks and restores the start defaults.
void reset();
// Tweens and sequences alive at top level (children of sequences are not counted).
size_t activeCount();

}  // namespace eng::tw
