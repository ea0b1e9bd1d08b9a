/*
 * Takes an egg from its turn to its yolk in the bowl. In shouldDo it wiggles and can be dragged,
 * and a release puts it back at its local home with the wiggle going on. Nothing here sets done:
 * that comes from outside, and it ends the drag, places the egg above the yolk and starts the
 * cracking, after which the egg destroys itself. showSprite() also serves the tongs.
 */
#include "cooking/wings/egg.hpp"

#include <string>

#include "cooking/wings/step_control.hpp"
#include "engine/core/object.hpp"
#include "engine/core/registry.hpp"
#include "engine/render/renderer.hpp"
#include "engine/ui/ui.hpp"

namespace game::wings {

using namespace eng;
using namespace game::cooking;

void showSprite(Object* o, const Sprite& sprite) {
    // A missing frame was logged by the loader; the picture stays as it was.
    if (!sprite) return;
    if (auto* img = o ? o->getComponent<Image>() : nullptr) {
        img->setSprite(sprite);
        img->setNativeSize();
    }
}

StepControl* Egg::controller() const {
    Object* b = bowl.get();
    return b ? b->getComponent<StepControl>() : nullptr;
}

void Egg::Start() {
    oldPos = transform().localPosition();
    // The cracking frames follow each other fast: their pictures are made while the egg waits.
    if (Object* pic = object().child(1))
        for (int n = 1; n <= kCrackFrames; ++n) render::announce(*pic, frameName(n));
}

// Frame 3 is "Sprite/egg_3". The announcement and the animation share this, so the pictures made
// early are the ones shown.
std::string Egg::frameName(int n) { return "Sprite/egg_" + std::to_string(n); }

void Egg::setState(int v) {
    state_ = v;
    switch (v) {
        case shouldDo:
            doAnimation(seq, object());
            break;
        case done:
            grip_.settle();  // it cracks in its own place, above its yolk
            seq.kill();
            // A yolk at height 50 has the egg crack at height 60.
            transform().setPosition(worldOf(eggInBowl) + kCrackAbove);
            if (Object* pic = object().child(1)) pic->transform().setLocalEulerAngles({0, 0, 0});
            startRoutine("EggAnimation", EggAnimation());
            break;
        default:
            break;
    }
}

Routine Egg::EggAnimation() {
    transform().setLocalScale({1, 1, 1});
    sfx("eggbeater");
    for (int n = 1; n <= kCrackFrames; ++n) {
        showSprite(object().child(1), Sprite::load(frameName(n)));
        // Four frames of 0.3 s each take 1.2 s.
        co_await eng::wait(kFrameSeconds);
    }
    setActive(eggInBowl.get(), true);
    // Last on purpose: the yolk is already showing, and this routine belongs to the egg it
    // destroys.
    Object::destroy(&object());
}

void Egg::OnClick() {
    if (!grip_.down(state_ == shouldDo)) return;
    seq.setTimeScale(0);
    setActive(object().child(0), false);
    if (StepControl* s = controller()) {
        // The hint is stopped before its finger is hidden, so it cannot move on with it.
        s->stopRoutine("PlayerTips");
        setActive(s->finger.get(), false);
    }
    sfx("button_down");
}

void Egg::FixedUpdate() {
    if (grip_.taken() && state_ == shouldDo) grip_.follow(object());
}

void Egg::OnButtonUp() {
    // Testing the state keeps a late release from pulling a cracking egg back home.
    if (held() || !grip_.up() || state_ != shouldDo) return;
    seq.setTimeScale(1);
    transform().setLocalPosition(oldPos);
    setActive(object().child(0), true);
    sfx("button_up");
}

ENG_COMPONENT(Egg) {
    t.field("bowl", &Egg::bowl);
    t.field("eggInBowl", &Egg::eggInBowl);
    t.op("OnClick", &Egg::OnClick);
    t.op("OnButtonUp", &Egg::OnButtonUp);
}

}  // namespace game::wings
