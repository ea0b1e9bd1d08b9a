/*
 * Works out where an object stands in the world by combining its local position, z rotation and
 * scale with those of its ancestors. Nothing is cached: each world query walks the parent chain
 * again, so a moved parent shows at once in its children. The world setters go the other way and
 * store a local value.
 */
#include "engine/core/transform.hpp"

#include <cmath>

#include "engine/core/object.hpp"

namespace eng {

// The product applies o first and this map second, so a parent stands on the left and its child on
// the right.
Affine Affine::operator*(const Affine& o) const {
    Affine r;
    r.a = a * o.a + c * o.b;
    r.b = b * o.a + d * o.b;
    r.c = a * o.c + c * o.d;
    r.d = b * o.c + d * o.d;
    r.tx = a * o.tx + c * o.ty + tx;
    r.ty = b * o.tx + d * o.ty + ty;
    r.sz = sz * o.sz;
    r.tz = sz * o.tz + tz;
    return r;
}

bool Affine::inverseApply(Vec3 p, Vec3& out) const {
    float det = a * d - b * c;
    if (std::fabs(det) < 1e-12f) return false;
    float x = p.x - tx, y = p.y - ty;
    out.x = (d * x - c * y) / det;
    out.y = (-b * x + a * y) / det;
    // A zero depth scale does not fail the call; z then only loses its offset.
    out.z = std::fabs(sz) < 1e-12f ? p.z - tz : (p.z - tz) / sz;
    return true;
}

Affine Transform::localMatrix() const {
    float r = localEuler_.z * kDeg2Rad;
    float cs = std::cos(r), sn = std::sin(r);
    Affine m;
    m.a = cs * localScale_.x;
    m.b = sn * localScale_.x;
    m.c = -sn * localScale_.y;
    m.d = cs * localScale_.y;
    m.tx = localPosition_.x;
    m.ty = localPosition_.y;
    m.tz = localPosition_.z;
    m.sz = localScale_.z;
    return m;
}

Affine Transform::worldMatrix() const {
    Affine m = localMatrix();
    for (Object* p = owner_.parent(); p; p = p->parent()) m = p->transform().localMatrix() * m;
    return m;
}

Vec3 Transform::position() const {
    Object* p = owner_.parent();
    if (!p) return localPosition_;
    // The parent's matrix is enough, as an object's own rotation and scale do not move its origin.
    return p->transform().worldMatrix().apply(localPosition_);
}

void Transform::setPosition(Vec3 world) {
    Object* p = owner_.parent();
    if (!p) {
        localPosition_ = world;
        return;
    }
    Vec3 local = localPosition_;
    // Under a parent with a zero scale there is no inverse, and the object stays where it was.
    if (p->transform().worldMatrix().inverseApply(world, local)) localPosition_ = local;
}

Vec3 Transform::eulerAngles() const {
    Vec3 e = localEuler_;
    for (Object* p = owner_.parent(); p; p = p->parent()) e.z += p->transform().localEuler_.z;
    return e;
}

void Transform::setEulerAngles(Vec3 e) {
    // With ancestors turned by 30 and 20 degrees, asking for 90 stores a local 40.
    float parentZ = 0;
    for (Object* p = owner_.parent(); p; p = p->parent()) parentZ += p->transform().localEuler_.z;
    localEuler_ = {e.x, e.y, e.z - parentZ};
}

Vec3 Transform::lossyScale() const {
    Vec3 s = localScale_;
    for (Object* p = owner_.parent(); p; p = p->parent()) s = Vec3::scale(s, p->transform().localScale_);
    return s;
}

Vec3 Transform::inverseTransformPoint(Vec3 world) const {
    Vec3 out{};
    worldMatrix().inverseApply(world, out);
    return out;
}

}  // namespace eng
