/*
 * Sets the bun in startObj to in_shelf at the start; without that object or its BunControl nothing
 * happens.
 */
#include "cooking/hotdog/step_start.hpp"

#include "cooking/hotdog/bun_control.hpp"
#include "engine/core/registry.hpp"

namespace game::hotdog {

void StepStart::Start() {
    if (eng::Object* o = startObj.get())
        if (auto* b = o->getComponent<BunControl>()) b->setState(BunControl::in_shelf);
}

ENG_COMPONENT(StepStart) { t.field("startObj", &StepStart::startObj); }

}  // namespace game::hotdog
