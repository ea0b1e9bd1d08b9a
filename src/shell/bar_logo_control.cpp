/*
 * Copies the position of `bar` onto its own object at each ChangePos call, which is registered for
 * scene data.
 */
#include "shell/bar_logo_control.hpp"

#include "engine/core/registry.hpp"

namespace game {

void BarLogoControl::ChangePos() { transform().setPosition(bar->transform().position()); }

ENG_COMPONENT(BarLogoControl) {
    t.field("bar", &BarLogoControl::bar);
    t.field("progressBar", &BarLogoControl::progressBar);
    t.op("ChangePos", &BarLogoControl::ChangePos);
}

}  // namespace game
