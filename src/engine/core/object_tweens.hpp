#pragma once
// Tweens of object transforms. They end quietly when their object is destroyed. "By" tweens are
// additive: several at once sum, and they add to whatever else moves the object.
#include <vector>

#include "engine/core/math.hpp"
#include "engine/tween/tween.hpp"

namespace eng {
class Object;
class Handled;

namespace tweens {

tw::Tween move(Object& o, Vec3 worldTarget, float duration);
tw::Tween moveLocal(Object& o, Vec3 localTarget, float duration);
tw::Tween moveBy(Object& o, Vec3 worldChange, float duration);
tw::Tween moveLocalBy(Object& o, Vec3 localChange, float duration);
// Rotations in degrees; absolute ones take the shortest way round.
tw::Tween rotate(Object& o, Vec3 worldEuler, float duration);
tw::Tween rotateLocal(Object& o, Vec3 localEuler, float duration);
tw::Tween rotateBy(Object& o, Vec3 change, float duration);
tw::Tween scale(Object& o, Vec3 localScale, float duration);
tw::Tween scaleBy(Object& o, Vec3 change, float duration);

// How far the scale tweens on an object (running, or waiting in a sequence) may take its local
// scale from where it is now, per axis, ease overshoot included; false when there are none. The
// renderer uses it to make the sizes a growing picture will pass through before it gets there.
bool scaleReach(const Object& o, Vec3& lo, Vec3& hi);
// The lowest and highest local scale, per axis, a scale tween from `from` to `to` with `ease`
// passes through, overshoot included.
void reach(Vec3 from, Vec3 to, tw::Ease ease, Vec3& lo, Vec3& hi);
// The objects that have scale tweens, sorted (by address), each once; forgets the ended ones.
// Cheap when there are none.
void scaleTweened(std::vector<const Object*>& out);

// Building blocks for tweens of other objects' properties (images, sliders...): an accessor
// whose liveness follows `owner` (a component or object).
tw::Accessor accessorFor(Handled& owner, void* ctx, void (*get)(void*, float*),
                         void (*set)(void*, const float*), int components);

}  // namespace tweens
}  // namespace eng
