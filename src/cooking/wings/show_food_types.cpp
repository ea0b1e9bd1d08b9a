/*
 * Hides all the children when the panel is enabled, then shows them in order; each dips to 0.7 and
 * back over 0.4 s while the next starts after only 0.1 s, so neighbouring pops overlap.
 */
#include "cooking/wings/show_food_types.hpp"

#include "engine/core/object.hpp"
#include "engine/core/object_tweens.hpp"
#include "engine/core/registry.hpp"

namespace game::wings {

using namespace eng;

void ShowFoodTypes::OnEnable() {
    for (size_t i = 0; i < object().childCount(); ++i) object().child(i)->setActive(false);
    startRoutine("ShowChildrens", ShowChildrens());
}

Routine ShowFoodTypes::ShowChildrens() {
    for (size_t i = 0; i < object().childCount(); ++i) {
        Object* c = object().child(i);
        c->setActive(true);
        tw::Sequence seq = tw::sequence();
        seq.append(tweens::scale(*c, {0.7f, 0.7f, 1}, 0.2f));
        seq.append(tweens::scale(*c, {1, 1, 1}, 0.2f));
        co_await wait(kGap);
    }
}

ENG_COMPONENT(ShowFoodTypes) {}

}  // namespace game::wings
