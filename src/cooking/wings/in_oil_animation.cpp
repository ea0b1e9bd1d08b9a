/*
 * Each enable replaces the oil tween with a fresh one, and every physics step clamps the local
 * position to x -80..120 and y -25..35 with z at 0.
 */
#include "cooking/wings/in_oil_animation.hpp"

#include <algorithm>

#include "cooking/wings/wing_oil.hpp"
#include "engine/core/object.hpp"
#include "engine/core/registry.hpp"

namespace game::wings {

using namespace eng;

void InOilAnimation::OnEnable() {
    wingOil.kill();
    wingOil = bubbleInOil(object());
}

void InOilAnimation::FixedUpdate() {
    Vec3 p = transform().localPosition();
    transform().setLocalPosition({std::clamp(p.x, -80.0f, 120.0f), std::clamp(p.y, -25.0f, 35.0f), 0});
}

ENG_COMPONENT(InOilAnimation) {}

}  // namespace game::wings
