/*
 * Plays one bubble on the oil as a short run of sprites and then destroys its object. Enabling the
 * object starts the routine, so a copy made from an inactive template begins when it is switched
 * on.
 */
#include "cooking/fries/oil_pop_control.hpp"

#include "engine/core/object.hpp"
#include "engine/core/random.hpp"
#include "engine/core/registry.hpp"
#include "engine/core/sprite.hpp"
#include "engine/render/renderer.hpp"
#include "engine/ui/ui.hpp"

namespace game::fries {

using namespace eng;

namespace {
constexpr const char* kFrames[4] = {"Sprite/oil_pop_0", "Sprite/oil_pop_1", "Sprite/oil_pop_2",
                                    "Sprite/oil_pop_3"};
}  // namespace

void OilPopControl::OnEnable() {
    // Its frames are shown in its own rectangle; a wave of pops would make them all at once.
    if (auto* rt = object().getComponent<RectTransform>())
        for (const char* frame : kFrames) render::announce(object(), frame, rt->size());
    startRoutine("ChangeImage", ChangeImage());
}

Routine OilPopControl::ChangeImage() {
    // Spreads out the bubbles of one batch, which would otherwise all play in step.
    co_await wait(random::range(0.0f, 1.0f));
    for (;;) {
        if (count > 3) {
            Object::destroy(&object());
            co_return;
        }
        // The index stays within 0 to 3 for a negative count too: -1 gives (-1 + 4) % 4 = 3.
        if (auto* img = object().getComponent<Image>())
            img->setSprite(Sprite::load(kFrames[((count % 4) + 4) % 4]));
        ++count;
        co_await wait(0.2);
    }
}

ENG_COMPONENT(OilPopControl) {
    t.field("count", &OilPopControl::count);
}

}  // namespace game::fries
