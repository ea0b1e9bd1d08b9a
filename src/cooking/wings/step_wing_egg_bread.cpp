/*
 * Gives the first wing its turn at Start and calls AllDone when the count, raised by each wing as
 * it finishes, equals the number of entries in stepObjs.
 */
#include "cooking/wings/step_wing_egg_bread.hpp"

#include "cooking/wings/wing_egg_bread.hpp"
#include "engine/core/object.hpp"
#include "engine/core/registry.hpp"

namespace game::wings {

using namespace eng;

void StepWingEggBread::Start() {
    if (stepObjs.empty()) return;
    if (Object* o = stepObjs[0].get())
        if (auto* w = o->getComponent<WingEggBread>()) w->setState(WingEggBread::shouldDo);
}

void StepWingEggBread::onCount(int v) {
    if (v == static_cast<int>(stepObjs.size())) AllDone();
}

ENG_COMPONENT(StepWingEggBread) {
    t.inherit<cooking::StepController>();
}

}  // namespace game::wings
