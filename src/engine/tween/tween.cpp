#include "engine/tween/tween.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/log.hpp"

namespace eng::tw {

const char* name(LoopType t) {
    switch (t) {
        case LoopType::Restart:
            return "Restart";
        case LoopType::Yoyo:
            return "Yoyo";
        case LoopType::Incremental:
            return "Incremental";
    }
    return "?";
}

namespace detail {
namespace {

// A pass ends when this close to its length; float frame times summed in double land within it.
constexpr double kEps = 1e-6;
constexpr double kBefore = -1.0;  // position of something the playhead has not reached
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr uint32_t kNone = UINT32_MAX;
constexpr uint32_t kChunkBits = 10;
constexpr uint32_t kChunkSize = 1u << kChunkBits;
constexpr int64_t kMaxPasses = 1000;  // sequence passes played in full by one step

enum class Kind : uint8_t { Float, Acc, Func, Seq, Call };
enum class State : uint8_t { Free, Playing, Complete, Dead };

enum : uint16_t {
    kPaused = 1 << 0,
    kStarted = 1 << 1,
    kRelative = 1 << 2,
    kSnap = 1 << 3,
    kShortest = 1 << 4,
    kAutoKill = 1 << 5,
    kOwned = 1 << 6,  // placed in a sequence, which drives it
    kHasUpdate = 1 << 7,
    kHasAlive = 1 << 8,
    kFromTo = 1 << 9,  // start values given: nothing to capture
};

// Bits of Cold::replaced: a callback set while its old one was running must not be overwritten.
enum : uint8_t { kReplComplete = 1, kReplKill = 2, kReplUpdate = 4 };

// What the update loop touches every frame. The plain-float path reads only the first 64 bytes.
// One cache line per record: the update loop streams through these.
struct alignas(64) Rec {
    double pos;  // on the record's own timeline, delay included; < 0 before it is reached
    float* target;
    float duration;
    float delay;
    float timeScale;
    float passF;    // pass as a float, for incremental loops
    float start0;   // first component; the others are in Cold
    float change0;  // for an absolute to() that has not started: the end value
    uint8_t fast;   // plain float, one pass, playing, started
    Ease ease;
    Kind kind;
    State state;
    uint16_t flags;
    uint8_t comps;
    LoopType loopType;
    float invDuration;
    int32_t loops;  // -1 forever
    int32_t pass;   // looping fast path: the pass last seen (a hint, checked before use)
    uint32_t slot;
};
static_assert(sizeof(Rec) == 64);

// Everything else, by slot. Fields a plain float tween needs come first.
struct Cold {
    uint32_t gen;  // of the slot: handles carry it; the update loop never reads it
    uint32_t activeIndex;
    int32_t completed;  // passes done
    float pPrev;        // progress last written, in units of change
    uint8_t replaced;
    bool anyFn;                         // some callback below is set
    float startMore[3], changeMore[3];  // components 1..3
    float end[4];                       // absolute: written as given when progress reaches 1
    double carry[4];                    // what rounding dropped from a relative tween's last write
    Accessor acc;
    double seqStart;  // where a child sits on its parent's timeline
    double seqDur;    // sequence: end of its last child
    double curTau;    // sequence: playhead in the current pass, kBefore before the pass
    int64_t curK;     // sequence: current pass
    uint32_t parent, prev, next, first, last;
    Callback<void()> onComplete, onKill, onUpdate, call;
    Callback<float()> getter;
    Callback<void(float)> setter;
};

struct PassPos {
    int64_t k;
    double tau;
    bool done;
};

}  // namespace

struct Pool {
    std::vector<std::unique_ptr<Rec[]>> hot;
    std::vector<std::unique_ptr<Cold[]>> cold;
    uint32_t count = 0;  // slots handed out since the last reset
    std::vector<uint32_t> freeSlots;
    std::vector<uint32_t> pending;  // freed while callbacks may run; reusable after
    std::vector<Rec*> active;       // top-level records in creation order; null = removed
    size_t holes = 0;
    size_t liveTop = 0;
    // active[mark...] were made in the current frame: its update skips them. Tweens are only ever
    // appended, so the frame's newcomers sit together at the end.
    size_t mark = 0;
    bool hostFrames = false;  // beginFrame() marks the frames, not update()
    int busy = 0;
    bool iterating = false;
    Ease defEase = Ease::OutQuad;
    LoopType defLoop = LoopType::Restart;

    Rec& rec(uint32_t s) { return hot[s >> kChunkBits][s & (kChunkSize - 1)]; }
    Cold& cd(uint32_t s) { return cold[s >> kChunkBits][s & (kChunkSize - 1)]; }

    Rec* find(const Tween& t) {
        if (t.slot_ >= count) return nullptr;
        Rec& r = rec(t.slot_);
        if (cd(t.slot_).gen != t.gen_ || r.state == State::Free || r.state == State::Dead) return nullptr;
        return &r;
    }
    Tween handle(const Rec& r) { return Tween(r.slot, cd(r.slot).gen); }
    Sequence seqHandle(const Rec& r) { return Sequence(r.slot, cd(r.slot).gen); }
};

namespace {

#ifdef __EMSCRIPTEN__
// The web toolchain's vector cannot be constant-initialised: made on first use there.
inline Pool& pool() {
    static Pool p;
    return p;
}
#else
// Constant-initialised, so tweens work from any static initialiser and no guard is checked.
constinit Pool gPool;
inline Pool& pool() {
    return gPool;
}
#endif

Cold& cold(const Rec& r) {
    return pool().cd(r.slot);
}

float& startAt(const Rec& r, int i) {
    return i == 0 ? const_cast<Rec&>(r).start0 : cold(r).startMore[i - 1];
}
float& changeAt(const Rec& r, int i) {
    return i == 0 ? const_cast<Rec&>(r).change0 : cold(r).changeMore[i - 1];
}

uint32_t& genOf(const Rec& r) {
    return cold(r).gen;
}

bool valid(const Rec& r, uint32_t gen) {
    return genOf(r) == gen && r.state != State::Free && r.state != State::Dead;
}

void compact() {
    Pool& p = pool();
    size_t j = 0, mark = 0;
    for (size_t i = 0; i < p.active.size(); ++i) {
        if (i == p.mark) mark = j;
        Rec* r = p.active[i];
        if (!r) continue;
        cold(*r).activeIndex = static_cast<uint32_t>(j);
        p.active[j++] = r;
    }
    p.mark = p.mark >= p.active.size() ? j : mark;
    p.active.resize(j);
    p.holes = 0;
}

void flush() {
    Pool& p = pool();
    if (p.busy || p.iterating) return;
    for (uint32_t s : p.pending) p.freeSlots.push_back(s);
    p.pending.clear();
    if (p.holes > 32 && p.holes * 4 > p.active.size()) compact();
}

// Held while user callbacks can run: slots freed meanwhile are not reused until it ends.
struct Busy {
    Busy() { ++pool().busy; }
    ~Busy() {
        if (--pool().busy == 0) flush();
    }
    Busy(const Busy&) = delete;
    Busy& operator=(const Busy&) = delete;
};

void refreshFast(Rec& r) {
    constexpr uint16_t kSlow = kPaused | kRelative | kSnap | kHasUpdate | kOwned;
    const bool plain = r.kind == Kind::Float && r.state == State::Playing && (r.flags & kStarted) &&
                       !(r.flags & kSlow) && r.duration > kEps;
    // 1: one pass; 2 and up: several or endless passes running forward, a few arithmetic steps
    // a frame, by loop type and by whether the ease calls the maths library (kLoopSteps).
    r.fast = !plain                 ? 0
             : r.loops == 1         ? 1
             : r.timeScale <= 0.0f ? 0
                                    : static_cast<uint8_t>(2 + (callFree(r.ease) ? 0 : 3) +
                                                           static_cast<int>(r.loopType));
}

void addActive(Rec& r) {
    Pool& p = pool();
    cold(r).activeIndex = static_cast<uint32_t>(p.active.size());
    p.active.push_back(&r);
    ++p.liveTop;
}

void removeActive(Rec& r) {
    uint32_t& index = cold(r).activeIndex;
    if (index == kNone) return;
    Pool& p = pool();
    if (!p.iterating && index + 1 == p.active.size()) {
        p.active.pop_back();
        p.mark = std::min(p.mark, p.active.size());
    } else {
        p.active[index] = nullptr;
        ++p.holes;
    }
    index = kNone;
    --p.liveTop;
}

Rec& alloc(Kind kind) {
    Pool& p = pool();
    uint32_t s;
    if (!p.freeSlots.empty()) {
        s = p.freeSlots.back();
        p.freeSlots.pop_back();
    } else {
        if (p.count == p.hot.size() * kChunkSize) {
            p.hot.push_back(std::make_unique<Rec[]>(kChunkSize));
            p.cold.push_back(std::make_unique<Cold[]>(kChunkSize));
        }
        s = p.count++;
    }
    Rec& r = p.rec(s);
    r = Rec{};
    r.slot = s;
    r.kind = kind;
    r.state = State::Playing;
    r.timeScale = 1.0f;
    r.loops = 1;
    r.comps = 1;
    r.ease = p.defEase;
    r.loopType = p.defLoop;
    r.flags = kAutoKill;
    Cold& c = p.cd(s);
    c.activeIndex = kNone;
    c.completed = 0;
    c.pPrev = 0;
    c.replaced = 0;
    if (kind == Kind::Seq) {
        c.seqDur = 0;
        c.curTau = kBefore;
        c.curK = 0;
        c.first = c.last = kNone;
    }
    if (kind != Kind::Call) addActive(r);
    return r;
}

void clearFunctions(Cold& c) {
    if (!c.anyFn) return;
    c.anyFn = false;
    c.onComplete = nullptr;
    c.onKill = nullptr;
    c.onUpdate = nullptr;
    c.call = nullptr;
    c.getter = nullptr;
    c.setter = nullptr;
}

void release(Rec& r) {
    Pool& p = pool();
    Cold& c = cold(r);
    if (r.kind == Kind::Seq) {
        for (uint32_t ch = c.first; ch != kNone;) {
            const uint32_t next = p.cd(ch).next;
            release(p.rec(ch));
            ch = next;
        }
    }
    removeActive(r);
    r.state = State::Free;
    r.fast = 0;
    ++genOf(r);
    clearFunctions(c);
    (p.busy ? p.pending : p.freeSlots).push_back(r.slot);
}

// Runs a stored callback from a local copy, so the callback may replace or destroy its own
// record. It is put back afterwards unless the record died or got a new callback meanwhile.
[[gnu::noinline]] void invokeSet(Rec& r, Callback<void()> Cold::*member, uint8_t replBit) {
    Cold& c = cold(r);
    if (!(c.*member)) return;
    const uint32_t gen = genOf(r);
    Callback<void()> fn = std::move(c.*member);
    c.*member = nullptr;
    c.replaced &= static_cast<uint8_t>(~replBit);
    // A callback that fails (a scene object gone missing) is one log line; the frame goes on.
    try {
        fn();
    } catch (const std::exception& e) {
        log::write(std::string("tween callback failed: ") + e.what());
    } catch (...) {
        log::write("tween callback failed");
    }
    if (genOf(r) == gen && r.state != State::Free && !(c.replaced & replBit) && !(c.*member))
        c.*member = std::move(fn);
}

inline void invoke(Rec& r, Callback<void()> Cold::*member, uint8_t replBit) {
    if (cold(r).anyFn) invokeSet(r, member, replBit);
}

void readTarget(const Rec& r, Cold& c, float* out) {
    switch (r.kind) {
        case Kind::Float:
            out[0] = *r.target;
            break;
        case Kind::Acc:
            c.acc.get(c.acc.ctx, out);
            break;
        case Kind::Func:
            out[0] = c.getter();
            break;
        default:
            break;
    }
}

void writeTarget(const Rec& r, Cold& c, const float* v) {
    switch (r.kind) {
        case Kind::Float:
            *r.target = v[0];
            break;
        case Kind::Acc:
            c.acc.set(c.acc.ctx, v);
            break;
        case Kind::Func:
            c.setter(v[0]);
            break;
        default:
            break;
    }
}

bool targetAlive(const Rec& r, Cold& c) {
    return !(r.flags & kHasAlive) || c.acc.alive(c.acc.ctx, c.acc.token);
}

float wrapAngle(float d) {
    d = std::fmod(d, 360.0f);
    if (d > 180.0f) d -= 360.0f;
    if (d < -180.0f) d += 360.0f;
    return d;
}

// First update after the delay: absolute tweens read where the target is now.
void startTween(Rec& r, Cold& c) {
    r.flags |= kStarted;
    std::fill(std::begin(c.carry), std::end(c.carry), 0.0);
    if (r.flags & kRelative) return;
    if (!(r.flags & kFromTo)) {
        float cur[4] = {0, 0, 0, 0};
        readTarget(r, c, cur);
        for (int i = 0; i < r.comps; ++i) {
            c.end[i] = changeAt(r, i);
            startAt(r, i) = cur[i];
            changeAt(r, i) -= cur[i];
        }
    }
    if (r.flags & kShortest)
        for (int i = 0; i < r.comps; ++i) changeAt(r, i) = wrapAngle(changeAt(r, i));
}

double length(const Rec& r) {
    return r.kind == Kind::Seq ? cold(r).seqDur : r.duration;
}

double spanOf(const Rec& r) {
    if (r.kind == Kind::Call) return 0;
    const double len = length(r);
    if (len <= kEps) return r.delay;
    if (r.loops < 0) return kInf;
    return r.delay + len * r.loops;
}

PassPos locate(double local, double len, int loops) {
    if (local < 0) local = 0;
    if (len <= kEps) return {loops > 0 ? loops - 1 : 0, len, true};
    if (loops > 0 && local >= len * loops - kEps) return {loops - 1, len, true};
    if (local < len - kEps) return {0, local, false};  // first pass: no division
    // Capped so absurd times stay in range; precision is long gone there anyway.
    const double k = std::min(std::floor((local + kEps) / len), 9.0e15);
    return {static_cast<int64_t>(k), std::clamp(local - k * len, 0.0, len), false};
}

float progress(const Rec& r, const PassPos& pp) {
    const float frac = pp.done ? 1.0f : static_cast<float>(pp.tau) * r.invDuration;
    switch (r.loopType) {
        case LoopType::Restart:
            break;
        case LoopType::Yoyo:
            return (pp.k & 1) ? evaluate(r.ease, 1.0f - frac) : evaluate(r.ease, frac);
        case LoopType::Incremental:
            return static_cast<float>(pp.k) + evaluate(r.ease, frac);
    }
    return evaluate(r.ease, frac);
}

// Progress at the end of the last pass.
float endProgress(const Rec& r) {
    const int loops = std::max(r.loops, 1);
    switch (r.loopType) {
        case LoopType::Restart:
            break;
        case LoopType::Yoyo:
            return (loops & 1) ? 1.0f : 0.0f;
        case LoopType::Incremental:
            return static_cast<float>(loops);
    }
    return 1.0f;
}

void writeProgress(Rec& r, Cold& c, float p) {
    float v[4] = {0, 0, 0, 0};
    const int n = r.comps;
    const bool snap = r.flags & kSnap;
    if (r.flags & kRelative) {
        readTarget(r, c, v);
        const double dp = static_cast<double>(p) - c.pPrev;
        for (int i = 0; i < n; ++i) {
            // What rounding to float (or to integers when snapping) dropped is added next time,
            // so the increments still sum to the whole change.
            const float change = i ? c.changeMore[i - 1] : r.change0;
            const double x = v[i] + change * dp + c.carry[i];
            v[i] = snap ? static_cast<float>(std::round(x)) : static_cast<float>(x);
            c.carry[i] = x - v[i];
        }
    } else if (p == 1.0f) {
        // start + (end - start) can miss end by an ulp or two in float.
        for (int i = 0; i < n; ++i) v[i] = snap ? std::round(c.end[i]) : c.end[i];
    } else {
        for (int i = 0; i < n; ++i) {
            const float x =
                i ? c.startMore[i - 1] + c.changeMore[i - 1] * p : r.start0 + r.change0 * p;
            v[i] = snap ? std::round(x) : x;
        }
    }
    writeTarget(r, c, v);
    c.pPrev = p;
}

void endRec(Rec& r, bool callbacks);

// Tweens whose target is gone end without a word.
bool endQuietly(Rec& r) {
    endRec(r, false);
    return false;
}

bool gotoSimpleUnguarded(Rec& r, double pos, bool fire, bool force);

// Puts a tween where it is at pos on its own timeline. False once it has ended. A getter or
// setter that fails (a scene object gone missing) ends its tween with one log line.
bool gotoSimple(Rec& r, double pos, bool fire, bool force = false) {
    try {
        return gotoSimpleUnguarded(r, pos, fire, force);
    } catch (const std::exception& e) {
        log::write(std::string("tween target failed: ") + e.what());
    } catch (...) {
        log::write("tween target failed");
    }
    return endQuietly(r);
}

bool gotoSimpleUnguarded(Rec& r, double pos, bool fire, bool force) {
    const uint32_t gen = genOf(r);
    Cold& c = cold(r);
    r.pos = pos;
    r.pass = 0;  // a safe hint wherever the tween was moved to
    r.passF = 0;
    const double local = pos - r.delay;
    float p = 0.0f;
    if (local < -kEps) {
        c.completed = 0;
        // Not reached, or back in the delay: at most one write, of the start values.
        if (!(r.flags & kStarted) || (c.pPrev == 0.0f && !force)) return true;
        if (!targetAlive(r, c)) return endQuietly(r);
    } else {
        if (!targetAlive(r, c)) return endQuietly(r);
        if (!(r.flags & kStarted)) startTween(r, c);
        const PassPos pp = locate(local, r.duration, r.loops);
        p = progress(r, pp);
        c.completed = pp.done ? std::max(r.loops, 1)
                              : static_cast<int32_t>(std::min<int64_t>(pp.k, INT32_MAX));
    }
    writeProgress(r, c, p);
    if (fire && (r.flags & kHasUpdate)) {
        invoke(r, &Cold::onUpdate, kReplUpdate);
        return valid(r, gen);
    }
    return true;
}

bool gotoRec(Rec& r, double pos, bool fire, bool force = false);

double childPosAt(const Rec& ch, const Cold& cc, double seqT) {
    if (seqT < cc.seqStart - kEps) return kBefore;
    return std::clamp(seqT - cc.seqStart, 0.0, spanOf(ch));
}

// Moves the playhead of pass k from `from` to `to` (pass-local times, kBefore = before the pass):
// children go to where they are at `to`, callbacks passed on the way run. False if the sequence
// died in a callback.
bool playPass(Rec& s, int64_t k, double from, double to, bool fire) {
    Pool& p = pool();
    Cold& c = cold(s);
    const uint32_t gen = genOf(s);
    const double len = c.seqDur;
    const bool back = s.loopType == LoopType::Yoyo && (k & 1);
    const double seqT = to < 0 ? (back ? len : -kInf) : (back ? len - to : to);
    const bool tauForward = to > from;
    const bool ascending = tauForward != back;
    for (uint32_t i = ascending ? c.first : c.last; i != kNone;) {
        Rec& ch = p.rec(i);
        Cold& cc = p.cd(i);
        i = ascending ? cc.next : cc.prev;
        if (ch.state == State::Dead) continue;
        if (ch.kind == Kind::Call) {
            if (!fire) continue;
            const double at = back ? len - cc.seqStart : cc.seqStart;
            const bool hit = tauForward ? (from < 0 || at > from + kEps) && at <= to + kEps
                                        : at < from - kEps && (to < 0 || at >= to - kEps);
            if (!hit) continue;
            invoke(ch, &Cold::call, 0);
            if (!valid(s, gen)) return false;
            continue;
        }
        const double np = childPosAt(ch, cc, seqT);
        if (np == ch.pos) continue;
        const double span = spanOf(ch);
        const bool completes = ch.pos < span - kEps && np >= span - kEps;
        const uint32_t cgen = genOf(ch);
        const bool ok = gotoRec(ch, np, fire);
        if (!valid(s, gen)) return false;
        if (!ok || !valid(ch, cgen)) continue;
        if (fire && completes) {
            invoke(ch, &Cold::onComplete, kReplComplete);
            if (!valid(s, gen)) return false;
        }
    }
    return true;
}

bool sameTarget(const Rec& a, const Rec& b) {
    if (a.kind != b.kind) return false;
    switch (a.kind) {
        case Kind::Float:
            return a.target == b.target;
        case Kind::Acc: {
            const Accessor& x = cold(a).acc;
            const Accessor& y = cold(b).acc;
            return x.ctx == y.ctx && x.set == y.set;
        }
        default:
            return &a == &b;
    }
}

// Incremental passes start where the previous pass left each target: an absolute child moves by
// the net change of its target over a pass (all absolute children on it), a relative child just
// keeps adding. sign -1 undoes a shift when a parent plays this sequence backwards.
void shiftChildren(Rec& s, float sign) {
    Pool& p = pool();
    const uint32_t first = cold(s).first;
    for (uint32_t i = first; i != kNone; i = p.cd(i).next) {
        Rec& ch = p.rec(i);
        if (ch.state == State::Dead || ch.kind == Kind::Call || ch.kind == Kind::Seq ||
            !(ch.flags & kStarted))
            continue;
        if (!(ch.flags & kRelative)) {
            float shift[4] = {0, 0, 0, 0};
            for (uint32_t j = first; j != kNone; j = p.cd(j).next) {
                const Rec& o = p.rec(j);
                if (o.state == State::Dead || (o.flags & kRelative) || !(o.flags & kStarted) ||
                    !sameTarget(ch, o))
                    continue;
                const float pEnd = endProgress(o);
                for (int c = 0; c < std::min(ch.comps, o.comps); ++c)
                    shift[c] += changeAt(o, c) * pEnd;
            }
            for (int c = 0; c < ch.comps; ++c) {
                startAt(ch, c) += sign * shift[c];
                cold(ch).end[c] += sign * shift[c];
            }
        }
        cold(ch).pPrev -= sign * endProgress(ch);
        ch.pos = sign > 0 ? kBefore : spanOf(ch);
    }
}

// Moves the playhead from pass `from` to pass `to` without playing the passes between. Forward:
// children are at the end of `from` and go to the start of `to`; backward: from the start of
// `from` to the end of `to`.
bool jumpPasses(Rec& s, int64_t from, int64_t to) {
    const uint32_t gen = genOf(s);
    const bool forward = to > from;
    const double len = cold(s).seqDur;
    switch (s.loopType) {
        case LoopType::Restart:
            return forward ? playPass(s, to, len, kBefore, false)
                           : playPass(s, to, kBefore, len, false);
        case LoopType::Yoyo:
            // Next to each other, the end of one pass is the start of the other.
            if (from - to == 1 || to - from == 1) return true;
            return playPass(s, forward ? to - 1 : to, kBefore, len, false);
        case LoopType::Incremental:
            break;
    }
    shiftChildren(s, static_cast<float>(to - from));
    // Nested sequences replay from their own start each pass.
    Pool& p = pool();
    for (uint32_t i = cold(s).first; i != kNone;) {
        Rec& ch = p.rec(i);
        i = p.cd(i).next;
        if (ch.state == State::Dead || ch.kind != Kind::Seq) continue;
        gotoRec(ch, forward ? kBefore : spanOf(ch), false);
        if (!valid(s, gen)) return false;
    }
    return true;
}

bool gotoSeq(Rec& s, double pos, bool fire) {
    const uint32_t gen = genOf(s);
    Cold& c = cold(s);
    s.pos = pos;
    const double len = c.seqDur;
    const double local = pos - s.delay;
    int64_t toK = 0;
    double toTau = kBefore;
    bool done = false;
    if (local >= -kEps) {
        s.flags |= kStarted;
        const PassPos pp = locate(local, len, s.loops);
        toK = pp.k;
        toTau = pp.tau;
        done = pp.done;
    } else if (!(s.flags & kStarted)) {
        return true;
    }
    int64_t k = c.curK;
    double tau = c.curTau;
    if (k == toK && tau == toTau) return true;
    const bool forward = toK > k || (toK == k && toTau > tau);
    int64_t played = 0;
    for (;;) {
        const double end = k == toK ? toTau : (forward ? len : kBefore);
        if (!playPass(s, k, tau, end, fire)) return false;
        c.curK = k;
        c.curTau = end;
        if (k == toK) break;
        // A huge step (a hitch, a wild time scale) plays at most kMaxPasses passes; the rest are
        // jumped over without their callbacks.
        const int64_t next = ++played >= kMaxPasses ? toK : (forward ? k + 1 : k - 1);
        if (!jumpPasses(s, k, next)) return false;
        k = next;
        c.completed = static_cast<int32_t>(std::min<int64_t>(k, INT32_MAX));
        tau = forward ? kBefore : len;
        c.curK = k;
        c.curTau = tau;
    }
    c.completed =
        done ? std::max(s.loops, 1) : static_cast<int32_t>(std::min<int64_t>(toK, INT32_MAX));
    if (fire && (s.flags & kHasUpdate)) {
        invoke(s, &Cold::onUpdate, kReplUpdate);
        return valid(s, gen);
    }
    return true;
}

bool gotoRec(Rec& r, double pos, bool fire, bool force) {
    if (r.kind == Kind::Seq) return gotoSeq(r, pos, fire);
    return gotoSimple(r, pos, fire, force);
}

void endChildren(Rec& s, bool callbacks) {
    Pool& p = pool();
    for (uint32_t i = cold(s).first; i != kNone;) {
        Rec& ch = p.rec(i);
        i = p.cd(i).next;
        if (ch.state == State::Dead) continue;
        ch.state = State::Dead;
        if (ch.kind == Kind::Seq) endChildren(ch, callbacks);
        if (callbacks) invoke(ch, &Cold::onKill, kReplKill);
    }
}

void endRec(Rec& r, bool callbacks) {
    if (r.state == State::Dead || r.state == State::Free) return;
    Busy busy;
    r.state = State::Dead;
    r.fast = 0;
    if (r.kind == Kind::Seq) endChildren(r, callbacks);
    if (callbacks) invoke(r, &Cold::onKill, kReplKill);
    // A child stays linked (its sequence skips it) and is given back with the sequence.
    if (!(r.flags & kOwned)) release(r);
}

// kill(true) ends a record at the end of its last pass; one looping forever ends with the pass it
// is in, so it is given that many passes first.
double endPos(Rec& r) {
    if (r.loops < 0 && length(r) > kEps) {
        const int64_t k = r.kind == Kind::Seq
                              ? cold(r).curK
                              : locate(std::max(0.0, r.pos - r.delay), length(r), -1).k;
        r.loops = static_cast<int32_t>(std::min<int64_t>(k + 1, INT32_MAX));
    }
    return spanOf(r);
}

void completeTop(Rec& r) {
    const uint32_t gen = genOf(r);
    r.state = State::Complete;
    r.fast = 0;
    invoke(r, &Cold::onComplete, kReplComplete);
    if (!valid(r, gen)) return;
    // onComplete may have restarted it.
    if (r.state == State::Complete && (r.flags & kAutoKill)) endRec(r, true);
}

void killRec(Rec& r, bool complete) {
    // Whatever it drove is gone: end quietly, completing or not.
    if (r.kind != Kind::Seq && !targetAlive(r, cold(r))) {
        endRec(r, false);
        return;
    }
    // No callbacks to run and nobody holding records: give it back straight away (churn path).
    if (!complete && r.kind != Kind::Seq && !(r.flags & kOwned) && !cold(r).anyFn &&
        pool().busy == 0) {
        r.state = State::Dead;
        release(r);
        return;
    }
    Busy busy;
    const uint32_t gen = genOf(r);
    if (complete) {
        const double end = endPos(r);
        if (r.kind == Kind::Seq)
            gotoSeq(r, end, false);
        else
            gotoSimple(r, end, false);
        if (!valid(r, gen)) return;
        if (!(r.flags & kOwned)) r.state = State::Complete;
        r.fast = 0;
        invoke(r, &Cold::onComplete, kReplComplete);
        if (!valid(r, gen)) return;  // it killed itself: onKill has run
    }
    endRec(r, true);
}

void stepSlow(Rec& r, double pos) {
    const uint32_t gen = genOf(r);
    if (!gotoRec(r, pos, true) || !valid(r, gen)) return;
    refreshFast(r);
    if (r.state == State::Playing && r.pos >= spanOf(r) - kEps) completeTop(r);
}

// A pass of a looping plain float tween: what gotoSimple would write, without its general
// checks. False when the slow path must take it (the last pass ends, a target is gone).
//
// r.pass is never above the pass locate() finds (it only rises here, and everything else that
// moves a tween resets it to 0), and time only runs forward on this path, so while the time is
// clearly short of the end of that pass it is the pass: no division. The margin is relative, far
// wider than the rounding of the division and of pass * length.
// Out of line: on its own, the compiler keeps every value of it in registers (inlined into the
// update loop, the ease's result and the time went through the stack).
template <bool kLibm, LoopType kType>
[[gnu::noinline]] bool stepLoopFast(Rec& r, double pos, double local) {
    const double len = r.duration;
    const double x = local + kEps;
    int64_t pass = r.pass;
    double kLen = static_cast<double>(pass) * len;
    const bool found = !(x < (kLen + len) * (1.0 - 1e-12));
    if (found) [[unlikely]] {
        if (r.loops > 0 && local >= len * r.loops - kEps) return false;
        // locate()'s pass, without its floor(): a library call on the base x86-64 target, and
        // truncation is the same for the non-negative quotient here.
        pass = local < len - kEps ? 0 : static_cast<int64_t>(std::min(x / len, 9.0e15));
        kLen = static_cast<double>(pass) * len;
    }
    // Inside the pass seen last frame, tau is at least -kEps and below len: a tau below 0 eases
    // to exactly what 0 does (0, or 1 turned back), so only a newly found pass is clamped.
    double tau = local - kLen;
    if (found) tau = std::clamp(tau, 0.0, len);
    const float frac = static_cast<float>(tau) * r.invDuration;
    const bool back = kType == LoopType::Yoyo && (pass & 1);
    const float t = back ? 1.0f - frac : frac;
    // Stored before the ease (the slow path stores it again if it takes over): some eases call
    // the maths library, and nothing in a floating-point register should have to survive that.
    r.pos = pos;
    float p = easeInline<kLibm>(r.ease, t);
    if constexpr (kType == LoopType::Incremental)
        p = (found ? static_cast<float>(pass) : r.passF) + p;
    if (p == 1.0f) return false;  // the exact end value lives in the cold record
    // Only a new pass (or the rare step near a pass's end) touches the cold record.
    if (found) [[unlikely]] {
        Cold& c = cold(r);
        if (!targetAlive(r, c)) return false;
        c.completed = static_cast<int32_t>(std::min<int64_t>(pass, INT32_MAX));
        c.pPrev = p;
        r.pass = pass <= INT32_MAX ? static_cast<int32_t>(pass) : 0;
        r.passF = static_cast<float>(r.pass);
    }
    *r.target = r.start0 + r.change0 * p;
    return true;
}

// By Rec::fast - 2.
constexpr bool (*kLoopSteps[6])(Rec&, double, double) = {
    &stepLoopFast<false, LoopType::Restart>, &stepLoopFast<false, LoopType::Yoyo>,
    &stepLoopFast<false, LoopType::Incremental>, &stepLoopFast<true, LoopType::Restart>,
    &stepLoopFast<true, LoopType::Yoyo>, &stepLoopFast<true, LoopType::Incremental>};

void setDuration(Rec& r, float d) {
    r.duration = d;
    r.invDuration = d > 0.0f ? 1.0f / d : 0.0f;
}

[[gnu::noinline]] float badDuration(float d, const char* what) {
    log::write(std::string("tween: ") + what + " with a bad duration " + std::to_string(d) +
               ", using 0");
    return 0.0f;
}

inline float checkedDuration(float d, const char* what) {
    return std::isfinite(d) && d >= 0.0f ? d : badDuration(d, what);
}

int checkedComponents(int n) {
    if (n >= 1 && n <= 4) return n;
    log::write("tween: accessor with " + std::to_string(n) + " components, using " +
               std::to_string(std::clamp(n, 1, 4)));
    return std::clamp(n, 1, 4);
}

bool accessorOk(const Accessor& a, const void* values, const char* what) {
    if (a.get && a.set && values) return true;
    log::write(std::string("tween: ") + what +
               (values ? " with an accessor missing get or set" : " with null values") +
               ", nothing made");
    return false;
}

Rec& makeAcc(const Accessor& a, float duration, const char* what) {
    Rec& r = alloc(Kind::Acc);
    Cold& c = cold(r);
    c.acc = a;
    r.comps = static_cast<uint8_t>(checkedComponents(a.components));
    c.acc.components = r.comps;
    if (a.alive) r.flags |= kHasAlive;
    setDuration(r, checkedDuration(duration, what));
    return r;
}

bool owned(const Rec& r, const char* what) {
    if (!(r.flags & kOwned)) return false;
    log::write(std::string("tween: ") + what +
               " ignored on a tween inside a sequence (set it before adding, or on the sequence)");
    return true;
}

Rec* findSeq(const Sequence& s) {
    Rec* r = pool().find(s);
    return r && r->kind == Kind::Seq ? r : nullptr;
}

// A sequence takes children until it starts, and only while it is not itself inside another.
Rec* editableSeq(const Sequence& s, const char* what) {
    Rec* r = findSeq(s);
    if (!r) return nullptr;
    if (r->flags & (kStarted | kOwned)) {
        log::write(std::string("tween: sequence ") + what + " ignored: " +
                   ((r->flags & kStarted) ? "it has started" : "it is inside another sequence"));
        return nullptr;
    }
    return r;
}

void link(Rec& s, Rec& ch, double at, bool front) {
    Pool& p = pool();
    Cold& c = cold(s);
    Cold& cc = cold(ch);
    cc.parent = s.slot;
    cc.seqStart = at;
    // Kept sorted by start so playing forward visits children in time order.
    uint32_t after = c.last;
    while (after != kNone && (p.cd(after).seqStart > at || (front && p.cd(after).seqStart >= at)))
        after = p.cd(after).prev;
    cc.prev = after;
    cc.next = after == kNone ? c.first : p.cd(after).next;
    if (cc.next != kNone)
        p.cd(cc.next).prev = ch.slot;
    else
        c.last = ch.slot;
    if (after != kNone)
        p.cd(after).next = ch.slot;
    else
        c.first = ch.slot;
    c.seqDur = std::max(c.seqDur, at + spanOf(ch));
}

void shiftAll(Rec& s, double by) {
    Pool& p = pool();
    for (uint32_t i = cold(s).first; i != kNone; i = p.cd(i).next) p.cd(i).seqStart += by;
    cold(s).seqDur += by;
}

// Takes t out of the top-level list into s. Null if t cannot be added.
Rec* adopt(Rec& s, const Tween& t) {
    Rec* ch = pool().find(t);
    const char* why = nullptr;
    if (!ch)
        why = "a dead tween";
    else if (ch == &s)
        why = "the sequence itself";
    else if (ch->flags & kOwned)
        why = "a tween already in a sequence";
    else if (ch->flags & kStarted)
        why = "a tween that has started";
    if (why) {
        log::write(std::string("tween: cannot add ") + why + " to a sequence");
        return nullptr;
    }
    if (ch->loops < 0) {
        log::write("tween: endless loops inside a sequence play once");
        ch->loops = 1;
    }
    removeActive(*ch);
    ch->flags = static_cast<uint16_t>((ch->flags | kOwned) & ~kPaused);
    ch->state = State::Playing;
    ch->fast = 0;
    ch->pos = kBefore;
    return ch;
}

double checkedTime(float t, const char* what) {
    if (std::isfinite(t) && t >= 0.0f) return t;
    log::write(std::string("tween: ") + what + " with a bad time " + std::to_string(t) +
               ", using 0");
    return 0.0;
}

bool isRoot(const Rec& r) {
    return !(r.flags & kOwned);
}

const Rec& rootOf(const Rec& r) {
    const Rec* cur = &r;
    while (!isRoot(*cur)) cur = &pool().rec(cold(*cur).parent);
    return *cur;
}

}  // namespace
}  // namespace detail

using detail::Kind;
using detail::Pool;
using detail::Rec;
using detail::State;

// ---- Tween handle ----

Tween& Tween::setEase(Ease e) {
    if (Rec* r = detail::pool().find(*this)) {
        if (static_cast<int>(e) >= kEaseCount) {
            log::write("tween: unknown ease " + std::to_string(static_cast<int>(e)) +
                       ", using Linear");
            e = Ease::Linear;
        }
        r->ease = e;
        detail::refreshFast(*r);
    }
    return *this;
}

Tween& Tween::setDelay(float seconds) {
    Rec* r = detail::pool().find(*this);
    if (!r || detail::owned(*r, "setDelay")) return *this;
    if (r->flags & detail::kStarted) {
        log::write("tween: setDelay ignored: the tween has started");
        return *this;
    }
    r->delay = static_cast<float>(detail::checkedTime(seconds, "setDelay"));
    return *this;
}

Tween& Tween::setLoops(int count, LoopType type) {
    Rec* r = detail::pool().find(*this);
    if (!r || detail::owned(*r, "setLoops")) return *this;
    if (count == 0 || count < -1) {
        log::write("tween: setLoops(" + std::to_string(count) + ") is not a count, using 1");
        count = 1;
    }
    if (static_cast<int>(type) > static_cast<int>(LoopType::Incremental)) {
        log::write("tween: unknown loop type, using Restart");
        type = LoopType::Restart;
    }
    r->loops = count;
    r->loopType = type;
    detail::refreshFast(*r);
    return *this;
}

Tween& Tween::setLoops(int count) {
    return setLoops(count, detail::pool().defLoop);
}

Tween& Tween::setAutoKill(bool on) {
    if (Rec* r = detail::pool().find(*this))
        r->flags = static_cast<uint16_t>(on ? r->flags | detail::kAutoKill
                                            : r->flags & ~detail::kAutoKill);
    return *this;
}

Tween& Tween::setTimeScale(float scale) {
    Rec* r = detail::pool().find(*this);
    if (!r || detail::owned(*r, "setTimeScale")) return *this;
    if (!std::isfinite(scale) || scale < 0.0f) {
        log::write("tween: bad time scale " + std::to_string(scale) + ", using 0");
        scale = 0.0f;
    }
    r->timeScale = scale;
    detail::refreshFast(*r);
    return *this;
}

namespace {
Tween& setFlag(Tween& t, Rec* r, uint16_t flag, bool on) {
    if (r) {
        r->flags = static_cast<uint16_t>(on ? r->flags | flag : r->flags & ~flag);
        detail::refreshFast(*r);
    }
    return t;
}

Rec* findTweenForStartFlag(const Tween& t, const char* what) {
    Rec* r = detail::pool().find(t);
    if (!r) return nullptr;
    if (r->kind == Kind::Seq || r->kind == Kind::Call) return nullptr;
    if (r->flags & detail::kStarted) {
        log::write(std::string("tween: ") + what + " ignored: the tween has started");
        return nullptr;
    }
    return r;
}
}  // namespace

Tween& Tween::setSnapping(bool on) {
    return setFlag(*this, detail::pool().find(*this), detail::kSnap, on);
}

Tween& Tween::setRelative(bool on) {
    return setFlag(*this, findTweenForStartFlag(*this, "setRelative"), detail::kRelative, on);
}

Tween& Tween::setShortestAngle(bool on) {
    return setFlag(*this, findTweenForStartFlag(*this, "setShortestAngle"), detail::kShortest, on);
}

Tween& Tween::onComplete(Callback<void()> fn) {
    if (Rec* r = detail::pool().find(*this)) {
        detail::Cold& c = detail::cold(*r);
        c.onComplete = std::move(fn);
        c.anyFn = true;
        c.replaced |= detail::kReplComplete;
    }
    return *this;
}

Tween& Tween::onKill(Callback<void()> fn) {
    if (Rec* r = detail::pool().find(*this)) {
        detail::Cold& c = detail::cold(*r);
        c.onKill = std::move(fn);
        c.anyFn = true;
        c.replaced |= detail::kReplKill;
    }
    return *this;
}

Tween& Tween::onUpdate(Callback<void()> fn) {
    if (Rec* r = detail::pool().find(*this)) {
        detail::Cold& c = detail::cold(*r);
        const bool has = static_cast<bool>(fn);
        c.onUpdate = std::move(fn);
        c.anyFn = true;
        c.replaced |= detail::kReplUpdate;
        setFlag(*this, r, detail::kHasUpdate, has);
    }
    return *this;
}

void Tween::kill(bool complete) {
    if (Rec* r = detail::pool().find(*this)) detail::killRec(*r, complete);
}

void Tween::restart() {
    Rec* r = detail::pool().find(*this);
    if (!r || detail::owned(*r, "restart")) return;
    detail::Busy busy;
    const uint32_t gen = detail::genOf(*r);
    detail::gotoRec(*r, detail::kBefore, false, true);
    if (!detail::valid(*r, gen)) return;
    r->pos = 0;
    r->pass = 0;
    r->passF = 0;
    detail::cold(*r).completed = 0;
    r->state = State::Playing;
    r->flags = static_cast<uint16_t>(r->flags & ~detail::kPaused);
    detail::refreshFast(*r);
}

void Tween::pause() {
    Rec* r = detail::pool().find(*this);
    if (r && !detail::owned(*r, "pause")) setFlag(*this, r, detail::kPaused, true);
}

void Tween::play() {
    Rec* r = detail::pool().find(*this);
    if (r && !detail::owned(*r, "play")) setFlag(*this, r, detail::kPaused, false);
}

bool Tween::isActive() const {
    return detail::pool().find(*this) != nullptr;
}

bool Tween::isPlaying() const {
    const Rec* r = detail::pool().find(*this);
    if (!r) return false;
    const Rec& root = detail::rootOf(*r);
    const bool rootPlaying = root.state == State::Playing && !(root.flags & detail::kPaused);
    if (detail::isRoot(*r)) return rootPlaying;
    return rootPlaying && r->pos < detail::spanOf(*r) - detail::kEps;
}

bool Tween::isComplete() const {
    const Rec* r = detail::pool().find(*this);
    if (!r) return false;
    if (detail::isRoot(*r)) return r->state == State::Complete;
    return r->pos >= detail::spanOf(*r) - detail::kEps;
}

float Tween::duration() const {
    const Rec* r = detail::pool().find(*this);
    return r ? static_cast<float>(detail::length(*r)) : 0.0f;
}

float Tween::elapsed() const {
    const Rec* r = detail::pool().find(*this);
    if (!r) return 0.0f;
    if (r->kind == Kind::Seq) return static_cast<float>(std::max(0.0, detail::cold(*r).curTau));
    const double local = r->pos - r->delay;
    if (local < 0) return 0.0f;
    return static_cast<float>(detail::locate(local, r->duration, r->loops).tau);
}

int Tween::completedLoops() const {
    const Rec* r = detail::pool().find(*this);
    return r ? detail::cold(*r).completed : 0;
}

Ease Tween::ease() const {
    const Rec* r = detail::pool().find(*this);
    return r ? r->ease : Ease::Linear;
}

LoopType Tween::loopType() const {
    const Rec* r = detail::pool().find(*this);
    return r ? r->loopType : LoopType::Restart;
}

// ---- Sequence ----

Sequence& Sequence::append(Tween t) {
    Rec* s = detail::editableSeq(*this, "append");
    if (!s) return *this;
    if (Rec* ch = detail::adopt(*s, t)) detail::link(*s, *ch, detail::cold(*s).seqDur, false);
    return *this;
}

Sequence& Sequence::insert(float atTime, Tween t) {
    Rec* s = detail::editableSeq(*this, "insert");
    if (!s) return *this;
    const double at = detail::checkedTime(atTime, "insert");
    if (Rec* ch = detail::adopt(*s, t)) detail::link(*s, *ch, at, false);
    return *this;
}

Sequence& Sequence::prepend(Tween t) {
    Rec* s = detail::editableSeq(*this, "prepend");
    if (!s) return *this;
    if (Rec* ch = detail::adopt(*s, t)) {
        detail::shiftAll(*s, detail::spanOf(*ch));
        detail::link(*s, *ch, 0.0, true);
    }
    return *this;
}

Sequence& Sequence::appendInterval(float seconds) {
    if (Rec* s = detail::editableSeq(*this, "appendInterval"))
        detail::cold(*s).seqDur += detail::checkedTime(seconds, "appendInterval");
    return *this;
}

Sequence& Sequence::prependInterval(float seconds) {
    if (Rec* s = detail::editableSeq(*this, "prependInterval"))
        detail::shiftAll(*s, detail::checkedTime(seconds, "prependInterval"));
    return *this;
}

Sequence& Sequence::appendCallback(Callback<void()> fn) {
    if (Rec* s = detail::editableSeq(*this, "appendCallback"))
        return insertCallback(static_cast<float>(detail::cold(*s).seqDur), std::move(fn));
    return *this;
}

Sequence& Sequence::insertCallback(float atTime, Callback<void()> fn) {
    Rec* s = detail::editableSeq(*this, "insertCallback");
    if (!s) return *this;
    const double at = detail::checkedTime(atTime, "insertCallback");
    Rec& cb = detail::alloc(Kind::Call);
    cb.flags |= detail::kOwned;
    detail::cold(cb).call = std::move(fn);
    detail::cold(cb).anyFn = true;
    detail::link(*s, cb, at, false);
    return *this;
}

// ---- Factories ----

Tween to(const Accessor& a, const float* endValues, float duration) {
    if (!detail::accessorOk(a, endValues, "to()")) return {};
    Rec& r = detail::makeAcc(a, duration, "to()");
    for (int i = 0; i < r.comps; ++i) detail::changeAt(r, i) = endValues[i];
    return detail::pool().handle(r);
}

Tween fromTo(const Accessor& a, const float* from, const float* to, float duration) {
    if (!detail::accessorOk(a, from && to ? from : nullptr, "fromTo()")) return {};
    Rec& r = detail::makeAcc(a, duration, "fromTo()");
    r.flags |= detail::kFromTo;
    for (int i = 0; i < r.comps; ++i) {
        detail::startAt(r, i) = from[i];
        detail::changeAt(r, i) = to[i] - from[i];
        detail::cold(r).end[i] = to[i];
    }
    return detail::pool().handle(r);
}

Tween by(const Accessor& a, const float* change, float duration) {
    if (!detail::accessorOk(a, change, "by()")) return {};
    Rec& r = detail::makeAcc(a, duration, "by()");
    r.flags |= detail::kRelative;
    for (int i = 0; i < r.comps; ++i) detail::changeAt(r, i) = change[i];
    return detail::pool().handle(r);
}

Tween to(float* target, float end, float duration) {
    if (!target) {
        log::write("tween: to() with a null target, nothing made");
        return {};
    }
    Rec& r = detail::alloc(Kind::Float);
    r.target = target;
    r.change0 = end;
    detail::setDuration(r, detail::checkedDuration(duration, "to()"));
    return detail::pool().handle(r);
}

Tween by(float* target, float change, float duration) {
    Tween t = to(target, change, duration);
    t.setRelative(true);
    return t;
}

Tween to(Callback<float()> getter, Callback<void(float)> setter, float end,
         float duration) {
    if (!getter || !setter) {
        log::write("tween: to() with an empty getter or setter, nothing made");
        return {};
    }
    Rec& r = detail::alloc(Kind::Func);
    detail::Cold& c = detail::cold(r);
    c.getter = std::move(getter);
    c.setter = std::move(setter);
    c.anyFn = true;
    r.change0 = end;
    detail::setDuration(r, detail::checkedDuration(duration, "to()"));
    return detail::pool().handle(r);
}

Sequence sequence() {
    return detail::pool().seqHandle(detail::alloc(Kind::Seq));
}

void setDefaultEase(Ease e) {
    if (static_cast<int>(e) >= kEaseCount) {
        log::write("tween: unknown default ease, keeping " + std::string(name(defaultEase())));
        return;
    }
    detail::pool().defEase = e;
}
Ease defaultEase() {
    return detail::pool().defEase;
}
void setDefaultLoopType(LoopType t) {
    if (static_cast<int>(t) > static_cast<int>(LoopType::Incremental)) {
        log::write("tween: unknown default loop type, keeping " +
                   std::string(name(defaultLoopType())));
        return;
    }
    detail::pool().defLoop = t;
}
LoopType defaultLoopType() {
    return detail::pool().defLoop;
}

void update(float dt) {
    Pool& p = detail::pool();
    if (p.busy) {
        log::write("tween: update() called from a tween callback, ignored");
        return;
    }
    if (!std::isfinite(dt) || dt < 0.0f) {
        log::write("tween: update() with a bad dt " + std::to_string(dt) + ", using 0");
        dt = 0.0f;
    }
    detail::Busy busy;
    if (p.holes) detail::compact();
    struct Iterating {
        Pool& p;
        explicit Iterating(Pool& pool) : p(pool) { p.iterating = true; }
        ~Iterating() {
            p.iterating = false;
            if (!p.hostFrames) p.mark = p.active.size();
        }
    } iterating(p);
    const double step = dt;
    // Records appended meanwhile (made in callbacks) were made this frame too: stop before them.
    const size_t n = std::min(p.mark, p.active.size());
    // Reloaded only after the slow path, which can run callbacks that add tweens.
    Rec* const* act = p.active.data();
    for (size_t i = 0; i < n; ++i) {
        Rec* r = act[i];
        if (!r) continue;
        if (r->fast >= 2) {
            const double pos = r->pos + step * r->timeScale;
            const double local = pos - r->delay;
            if (local >= 0.0 && detail::kLoopSteps[r->fast - 2](*r, pos, local))
                continue;
            detail::stepSlow(*r, pos);
            act = p.active.data();
            continue;
        }
        if (r->fast) {
            const double pos = r->pos + step * r->timeScale;
            const double local = pos - r->delay;
            if (local >= 0.0 && local < r->duration - detail::kEps) {
                r->pos = pos;
                *r->target = r->start0 +
                             r->change0 * detail::easeInline(
                                              r->ease, static_cast<float>(local) * r->invDuration);
                continue;
            }
            detail::stepSlow(*r, pos);
            act = p.active.data();
            continue;
        }
        if (r->state != State::Playing || (r->flags & detail::kPaused)) continue;
        detail::stepSlow(*r, r->pos + step * r->timeScale);
        act = p.active.data();
    }
}

void beginFrame() {
    Pool& p = detail::pool();
    p.hostFrames = true;
    p.mark = p.active.size();
}

void killAll(bool complete) {
    Pool& p = detail::pool();
    detail::Busy busy;
    const size_t n = p.active.size();
    for (size_t i = 0; i < n && i < p.active.size(); ++i)
        if (Rec* r = p.active[i]) detail::killRec(*r, complete);
}

void reset() {
    Pool& p = detail::pool();
    if (p.busy) {
        log::write("tween: reset() called from a tween callback, ignored");
        return;
    }
    for (uint32_t s = 0; s < p.count; ++s) {
        Rec& r = p.rec(s);
        if (r.state != State::Free) {
            ++p.cd(s).gen;
            r.state = State::Free;
        }
        detail::clearFunctions(p.cd(s));
    }
    p.count = 0;  // chunks stay; slots are handed out again from the first
    p.freeSlots.clear();
    p.pending.clear();
    p.active.clear();
    p.mark = 0;
    p.holes = 0;
    p.liveTop = 0;
    p.hostFrames = false;
    p.defEase = Ease::OutQuad;
    p.defLoop = LoopType::Restart;
}

size_t activeCount() {
    return detail::pool().liveTop;
}

}  // namespace eng::tw
