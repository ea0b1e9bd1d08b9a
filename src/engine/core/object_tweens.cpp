/*
 * Builds tweens over an Object's Transform by pairing plain getter and setter functions with an
 * accessor that carries the object's handle token. Absolute and relative builders hand that
 * accessor to tw::to or tw::by. Scale tweens take one more step: they are also recorded in a
 * function-local list, which scaleTweened and scaleReach read to predict sizes. Ended entries
 * leave that list when it is full or when scaleTweened runs.
 */
#include "engine/core/object_tweens.hpp"

#include <algorithm>
#include <array>
#include <vector>

#include "engine/core/object.hpp"

namespace eng::tweens {
namespace {

// The context pointer is ignored on purpose: it may point at a destroyed object, while a token can
// be looked up without touching that memory.
bool alive(void*, uint64_t token) { return Handled::resolveToken(token) != nullptr; }

// The void* must have been made from an Object*, as transformAccessor does with &o; a pointer to
// another type would make this cast invalid.
Transform& tf(void* ctx) { return static_cast<Object*>(ctx)->transform(); }
void put(float* out, Vec3 v) {
    out[0] = v.x;
    out[1] = v.y;
    out[2] = v.z;
}
Vec3 take(const float* in) { return {in[0], in[1], in[2]}; }

void getPos(void* c, float* o) { put(o, tf(c).position()); }
void setPos(void* c, const float* i) { tf(c).setPosition(take(i)); }
void getLocalPos(void* c, float* o) { put(o, tf(c).localPosition()); }
void setLocalPos(void* c, const float* i) { tf(c).setLocalPosition(take(i)); }
void getRot(void* c, float* o) { put(o, tf(c).eulerAngles()); }
void setRot(void* c, const float* i) { tf(c).setEulerAngles(take(i)); }
void getLocalRot(void* c, float* o) { put(o, tf(c).localEulerAngles()); }
void setLocalRot(void* c, const float* i) { tf(c).setLocalEulerAngles(take(i)); }
void getScale(void* c, float* o) { put(o, tf(c).localScale()); }
void setScale(void* c, const float* i) { tf(c).setLocalScale(take(i)); }

// The count of 3 has to match put and take, which read and write exactly three floats.
tw::Accessor transformAccessor(Object& o, void (*get)(void*, float*), void (*set)(void*, const float*)) {
    return accessorFor(o, &o, get, set, 3);
}

tw::Tween absolute(Object& o, void (*get)(void*, float*), void (*set)(void*, const float*), Vec3 target,
                   float duration) {
    float end[3] = {target.x, target.y, target.z};
    return tw::to(transformAccessor(o, get, set), end, duration);
}

tw::Tween relative(Object& o, void (*get)(void*, float*), void (*set)(void*, const float*), Vec3 change,
                   float duration) {
    float by[3] = {change.x, change.y, change.z};
    return tw::by(transformAccessor(o, get, set), by, duration);
}

// Scale tweens by object, for scaleReach: a handful at a time, so a flat list.
struct ScaleTween {
    // Used as an address to compare and report. An address can be reused after destruction, so the
    // token beside it decides whether the entry still means the same object.
    const Object* object;
    std::uint64_t token;
    tw::Tween tween;
    Vec3 value;  // the end (absolute) or the change (relative)
    bool relative;
};
std::vector<ScaleTween>& scaleTweens() {
    static std::vector<ScaleTween> all = [] {
        std::vector<ScaleTween> v;
        // The reserved capacity also sets when remember first sweeps out ended entries.
        v.reserve(64);
        return v;
    }();
    return all;
}

void forgetEnded() {
    std::erase_if(scaleTweens(), [](const ScaleTween& s) {
        return !s.tween.isActive() || Handled::resolveToken(s.token) != s.object;
    });
}

tw::Tween remember(Object& o, tw::Tween t, Vec3 value, bool relative) {
    auto& all = scaleTweens();
    // Sweeping just when the list is full keeps the usual call cheap. With 64 entries all still
    // running nothing is freed, push_back grows the list, and the next sweep waits for the new
    // capacity.
    if (all.size() == all.capacity()) forgetEnded();  // make room from the ended ones first
    all.push_back({&o, o.handleToken(), t, value, relative});
    return t;
}

// The lowest and highest an ease goes over its course (overshooting ones leave 0..1).
std::pair<float, float> easeRange(tw::Ease e) {
    // Computed once, on first use, from 257 samples per ease; later calls are a lookup.
    static std::array<std::pair<float, float>, tw::kEaseCount> table = [] {
        std::array<std::pair<float, float>, tw::kEaseCount> r{};
        for (int i = 0; i < tw::kEaseCount; ++i) {
            float lo = 0, hi = 1;
            for (int k = 0; k <= 256; ++k) {
                float v = tw::evaluate(static_cast<tw::Ease>(i), static_cast<float>(k) / 256);
                lo = std::min(lo, v);
                hi = std::max(hi, v);
            }
            // A hair beyond the sampled extremes: the true peak lies between samples.
            r[static_cast<size_t>(i)] = {lo - 0.01f * (lo < 0), hi + 0.01f * (hi > 1)};
        }
        return r;
    }();
    int i = static_cast<int>(e);
    // An ease value outside the table is treated as staying within 0..1.
    return i >= 0 && i < tw::kEaseCount ? table[static_cast<size_t>(i)] : std::pair<float, float>{0, 1};
}

}  // namespace

void scaleTweened(std::vector<const Object*>& out) {
    out.clear();
    auto& all = scaleTweens();
    if (all.empty()) return;
    // Must come before the pointers are copied out, so that destroyed objects are not reported.
    forgetEnded();
    for (const ScaleTween& s : all) out.push_back(s.object);
    // unique drops just adjacent duplicates, so an object with two scale tweens needs its entries
    // brought together first.
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
}

bool scaleReach(const Object& o, Vec3& lo, Vec3& hi) {
    bool any = false;
    const Vec3 now = o.transform().localScale();
    // Starting both bounds at the current scale means they contain it even when no tween matches.
    lo = hi = now;
    for (const ScaleTween& s : scaleTweens()) {
        if (s.object != &o || !s.tween.isActive()) continue;
        any = true;
        auto [e0, e1] = easeRange(s.tween.ease());
        const float cur[3] = {now.x, now.y, now.z};
        const float val[3] = {s.value.x, s.value.y, s.value.z};
        float* l[3] = {&lo.x, &lo.y, &lo.z};
        float* h[3] = {&hi.x, &hi.y, &hi.z};
        for (int k = 0; k < 3; ++k) {
            // An absolute tween is measured from the current scale. With current 1, end 2 and an
            // ease peak of 1.1, the high bound is 1 + 1 * 1.1 = 2.1; a relative change of 0.5
            // gives 1.55.
            const float change = s.relative ? val[k] : val[k] - cur[k];
            for (float e : {0.0f, 1.0f, e0, e1}) {
                const float v = cur[k] + change * e;
                *l[k] = std::min(*l[k], v);
                *h[k] = std::max(*h[k], v);
            }
        }
    }
    return any;
}

void reach(Vec3 from, Vec3 to, tw::Ease ease, Vec3& lo, Vec3& hi) {
    auto [e0, e1] = easeRange(ease);
    const float f[3] = {from.x, from.y, from.z}, t[3] = {to.x, to.y, to.z};
    float l[3], h[3];
    for (int k = 0; k < 3; ++k) {
        // Seeding with the start value covers ease 0, so the loop leaves it out. Going from 2 to 0
        // with a peak of 1.1 gives 2 - 2.2 = -0.2, which widens the low bound.
        l[k] = h[k] = f[k];
        for (float e : {1.0f, e0, e1}) {
            const float v = f[k] + (t[k] - f[k]) * e;
            l[k] = std::min(l[k], v);
            h[k] = std::max(h[k], v);
        }
    }
    lo = {l[0], l[1], l[2]};
    hi = {h[0], h[1], h[2]};
}

tw::Accessor accessorFor(Handled& owner, void* ctx, void (*get)(void*, float*),
                         void (*set)(void*, const float*), int components) {
    tw::Accessor a;
    a.get = get;
    a.set = set;
    a.ctx = ctx;
    a.alive = &alive;
    // Liveness follows the owner, not ctx, so ctx must stay valid for as long as the owner exists.
    a.token = owner.handleToken();
    a.components = components;
    return a;
}

tw::Tween move(Object& o, Vec3 t, float d) { return absolute(o, getPos, setPos, t, d); }
tw::Tween moveLocal(Object& o, Vec3 t, float d) { return absolute(o, getLocalPos, setLocalPos, t, d); }
tw::Tween moveBy(Object& o, Vec3 c, float d) { return relative(o, getPos, setPos, c, d); }
tw::Tween moveLocalBy(Object& o, Vec3 c, float d) { return relative(o, getLocalPos, setLocalPos, c, d); }
tw::Tween rotate(Object& o, Vec3 t, float d) {
    // Going from 350 to 10 degrees should turn by 20, not back by 340.
    return absolute(o, getRot, setRot, t, d).setShortestAngle(true);
}
tw::Tween rotateLocal(Object& o, Vec3 t, float d) {
    return absolute(o, getLocalRot, setLocalRot, t, d).setShortestAngle(true);
}
// Works on the local Euler angles and leaves the shortest-angle option unset.
tw::Tween rotateBy(Object& o, Vec3 c, float d) { return relative(o, getLocalRot, setLocalRot, c, d); }
tw::Tween scale(Object& o, Vec3 t, float d) {
    // The flag tells scaleReach that the stored value is an end scale, not a change.
    return remember(o, absolute(o, getScale, setScale, t, d), t, false);
}
tw::Tween scaleBy(Object& o, Vec3 c, float d) {
    return remember(o, relative(o, getScale, setScale, c, d), c, true);
}

}  // namespace eng::tweens
