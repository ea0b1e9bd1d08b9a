#pragma once
// Tweens of widget properties; they end quietly when the widget is destroyed.
#include "engine/core/object_tweens.hpp"

namespace eng {
class Graphic;
class Slider;

namespace tweens {
tw::Tween color(Graphic& g, Color target, float duration);
// Alpha only; the other channels keep whatever they are when each update writes.
tw::Tween fade(Graphic& g, float alpha, float duration);
tw::Tween sliderValue(Slider& s, float target, float duration);
}  // namespace tweens
}  // namespace eng
