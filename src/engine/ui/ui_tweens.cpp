/*
 * Builds tweens for a graphic's colour or alpha and a slider's value. The functions pair a getter
 * and a setter over a float array, and the tween core reads and writes the widget through them.
 */
#include "engine/ui/ui_tweens.hpp"

#include "engine/ui/ui.hpp"

namespace eng::tweens {
namespace {
// c must come from a Graphic pointer, as color and fade pass it. The r, g, b, a order matches
// setColor and the end array.
void getColor(void* c, float* o) {
    Color col = static_cast<Graphic*>(c)->color;
    o[0] = col.r;
    o[1] = col.g;
    o[2] = col.b;
    o[3] = col.a;
}
void setColor(void* c, const float* i) { static_cast<Graphic*>(c)->color = {i[0], i[1], i[2], i[3]}; }
void getAlpha(void* c, float* o) { o[0] = static_cast<Graphic*>(c)->color.a; }
void setAlpha(void* c, const float* i) { static_cast<Graphic*>(c)->color.a = i[0]; }
void getValue(void* c, float* o) { o[0] = static_cast<Slider*>(c)->value(); }
void setValue(void* c, const float* i) { static_cast<Slider*>(c)->setValue(i[0]); }
}  // namespace

tw::Tween color(Graphic& g, Color target, float duration) {
    float end[4] = {target.r, target.g, target.b, target.a};
    return tw::to(accessorFor(g, &g, getColor, setColor, 4), end, duration);
}

tw::Tween fade(Graphic& g, float alpha, float duration) {
    return tw::to(accessorFor(g, &g, getAlpha, setAlpha, 1), &alpha, duration);
}

tw::Tween sliderValue(Slider& s, float target, float duration) {
    return tw::to(accessorFor(s, &s, getValue, setValue, 1), &target, duration);
}

}  // namespace eng::tweens
