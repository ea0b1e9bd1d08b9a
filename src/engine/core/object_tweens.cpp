#include "engine/core/object_tweens.hpp"

#include "engine/core/object.hpp"

namespace eng::tweens {
namespace {

bool alive(void*, uint64_t token) { return Handled::resolveToken(token) != nullptr; }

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

}  // namespace

tw::Accessor accessorFor(Handled& owner, void* ctx, void (*get)(void*, float*),
                         void (*set)(void*, const float*), int components) {
    tw::Accessor a;
    a.get = get;
    a.set = set;
    a.ctx = ctx;
    a.alive = &alive;
    a.token = owner.handleToken();
    a.components = components;
    return a;
}

tw::Tween move(Object& o, Vec3 t, float d) { return absolute(o, getPos, setPos, t, d); }
tw::Tween moveLocal(Object& o, Vec3 t, float d) { return absolute(o, getLocalPos, setLocalPos, t, d); }
tw::Tween moveBy(Object& o, Vec3 c, float d) { return relative(o, getPos, setPos, c, d); }
tw::Tween moveLocalBy(Object& o, Vec3 c, float d) { return relative(o, getLocalPos, setLocalPos, c, d); }
tw::Tween rotate(Object& o, Vec3 t, float d) {
    return absolute(o, getRot, setRot, t, d).setShortestAngle(true);
}
tw::Tween rotateLocal(Object& o, Vec3 t, float d) {
    return absolute(o, getLocalRot, setLocalRot, t, d).setShortestAngle(true);
}
tw::Tween rotateBy(Object& o, Vec3 c, float d) { return relative(o, getLocalRot, setLocalRot, c, d); }
tw::Tween scale(Object& o, Vec3 t, float d) { return absolute(o, getScale, setScale, t, d); }
tw::Tween scaleBy(Object& o, Vec3 c, float d) { return relative(o, getScale, setScale, c, d); }

}  // namespace eng::tweens
