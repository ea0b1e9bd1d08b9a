#pragma once
// Position, rotation and scale of an object relative to its parent. The game turns about z;
// x and y rotations are kept (scene data may set them) but take no part in the 2D world matrix.
#include "engine/core/math.hpp"

namespace eng {

class Object;

// 2D affine map plus a separate depth term: world = parent ∘ local.
struct Affine {
    float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;  // x' = a x + c y + tx, y' = b x + d y + ty
    float tz = 0, sz = 1;                              // z' = sz z + tz
    Vec3 apply(Vec3 p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty, sz * p.z + tz}; }
    Vec3 applyVector(Vec3 v) const { return {a * v.x + c * v.y, b * v.x + d * v.y, sz * v.z}; }
    Affine operator*(const Affine& o) const;
    // Returns false (and leaves out unchanged) when the map is singular (a zero scale).
    bool inverseApply(Vec3 p, Vec3& out) const;
};

class Transform {
public:
    explicit Transform(Object& owner) : owner_(owner) {}
    Object& object() const { return owner_; }

    Vec3 localPosition() const { return localPosition_; }
    void setLocalPosition(Vec3 p) { localPosition_ = p; }
    Vec3 localEulerAngles() const { return localEuler_; }
    void setLocalEulerAngles(Vec3 e) { localEuler_ = e; }
    Vec3 localScale() const { return localScale_; }
    void setLocalScale(Vec3 s) { localScale_ = s; }

    Vec3 position() const;
    void setPosition(Vec3 p);
    // World rotation about z in degrees (sum of the chain); x and y as local.
    Vec3 eulerAngles() const;
    void setEulerAngles(Vec3 e);
    // Product of the chain's scales, component-wise (ignores the shear a rotated parent adds).
    Vec3 lossyScale() const;

    void translate(Vec3 delta) { localPosition_ += delta; }  // in parent space

    Affine localMatrix() const;
    Affine worldMatrix() const;
    Vec3 transformPoint(Vec3 local) const { return worldMatrix().apply(local); }
    Vec3 inverseTransformPoint(Vec3 world) const;

private:
    Object& owner_;
    Vec3 localPosition_{};
    Vec3 localEuler_{};
    Vec3 localScale_{1, 1, 1};
};

}  // namespace eng
