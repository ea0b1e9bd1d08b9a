/*
 * Takes the spoon from its wiggle to a finished batter. Touching the bowl turns shouldDo into
 * inbowl; from then on each OnTriggerStay step with the spoon held calls stir(), which turns
 * pointer travel into a smaller allDistance, a fuller slider and a later batter frame. At the last
 * frame stir() reports AllDone to StepControl and destroys the spoon. The mixing sound is started
 * and stopped through mix() and stopMix(), which share mixing_.
 */
#include "cooking/wings/spoon_control.hpp"

#include <algorithm>
#include <string>

#include "cooking/wings/egg.hpp"
#include "cooking/wings/step_control.hpp"
#include "engine/core/object.hpp"
#include "engine/core/registry.hpp"
#include "engine/render/renderer.hpp"
#include "engine/ui/input.hpp"
#include "engine/ui/ui.hpp"

namespace game::wings {

using namespace eng;
using namespace game::cooking;

namespace {
// Switches off the descendants of o except keep itself. It descends into keep as well, so keep's
// own children go off, and a parent lying between o and keep would go off and hide it.
void deactivateUnder(Object& o, const Object* keep) {
    for (size_t i = 0; i < o.childCount(); ++i) {
        Object* c = o.child(i);
        if (c != keep && c->activeSelf()) c->setActive(false);
        deactivateUnder(*c, keep);
    }
}
}  // namespace

StepControl* SpoonControl::controller() const {
    Object* b = bowl.get();
    return b ? b->getComponent<StepControl>() : nullptr;
}

void SpoonControl::Awake() {
    oldPos = transform().localPosition();
    if (Object* pic = object().child(1))
        if (auto* img = pic->getComponent<Image>()) oldSprite = img->sprite;
}

// The sound stops on a release, on leaving the bowl and at the end; several of these can come
// together, and the audio manager takes a second stop for a fault.
void SpoonControl::mix() {
    longClip("spoon_mix", true);
    mixing_ = true;
}
void SpoonControl::stopMix() {
    if (mixing_) stopLongClip("spoon_mix");
    mixing_ = false;
}

void SpoonControl::setState(int v) {
    state_ = v;
    switch (v) {
        case shouldDo:
            doAnimation(seq, object());
            // The stirring frames come as fast as the finger moves: made while it gets there.
            if (Object* b = eggInBowl.get())
                for (int i = 1; i <= kLastFrame; ++i) render::announce(*b, frameName(i));
            // Picked up mid-wiggle it swaps its picture at whatever size the wiggle left it.
            if (Object* pic = object().child(1))
                for (const Sprite* s : {&outBowlSpoon, &inBowlSpoon})
                    if (*s) render::announce(*pic, s->name());
            break;
        case inbowl:
            // The bowl is cleared first and the batter shown after it, since the batter is what
            // the clearing spares but may itself still be inactive.
            if (Object* b = bowl.get()) deactivateUnder(*b, eggInBowl.get());
            setActive(eggInBowl.get(), true);
            seq.kill();
            setActive(sliderBar.get(), true);
            // From here a release drops the spoon at its place in the bowl and no longer where it
            // started.
            oldPos = kInBowlHome;
            oldSprite = outBowlSpoon;
            break;
        case isdone:
            setActive(sliderBar.get(), false);
            break;
        default:
            break;
    }
}

void SpoonControl::OnClick() {
    if (!grip_.down(state_ != wait && state_ != isdone)) return;
    seq.setTimeScale(0);
    setActive(object().child(0), false);
    if (StepControl* s = controller()) {
        s->stopRoutine(state_ == inbowl ? "PlayerTipsInBowl" : "PlayerTips");
        setActive(s->finger.get(), false);
    }
    sfx("button_down");
    if (state_ == shouldDo) showSprite(object().child(1), outBowlSpoon);
    // A spoon already resting in the bowl may get no new trigger entry on this press, so the sound
    // starts here.
    if (state_ == inbowl) mix();
}

void SpoonControl::Update() {
    if (grip_.taken() && state_ != wait && state_ != isdone) grip_.follow(object());
}

void SpoonControl::OnButtonUp() {
    if (held() || !grip_.up() || state_ == wait || state_ == isdone) return;
    seq.setTimeScale(1);
    transform().setLocalPosition(oldPos);
    if (state_ == shouldDo) {
        setActive(object().child(0), true);
        sfx("button_up");
        showSprite(object().child(1), oldSprite);
    } else if (state_ == inbowl) {
        stopMix();
        showSprite(object().child(1), inBowlSpoon);
    }
}

void SpoonControl::OnTriggerEnter(Object& other) {
    if (other.name != "bowl") return;
    if (state_ == shouldDo) {
        setState(inbowl);
        // StepControl's own trigger handler starts these tips only if it still sees shouldDo.
        // Whichever handler runs first, the tips are not left running while the player holds the
        // spoon.
        if (StepControl* s = controller()) s->stopRoutine("PlayerTipsInBowl");
    }
    // Not an else: on the first entry setState has just made the state inbowl, so the sound starts
    // in the same call.
    if (state_ == inbowl && held() && grip_.taken()) mix();
    showSprite(object().child(1), inBowlSpoon);
}

void SpoonControl::OnTriggerExit(Object& other) {
    if (other.name != "bowl") return;
    stopMix();
    showSprite(object().child(1), outBowlSpoon);
}

void SpoonControl::OnTriggerStay(Object& other) {
    if (other.name == "bowl" && held() && grip_.taken()) stir();
}

void SpoonControl::stir() {
    // A finished spoon lingers until the frame ends and may get more physics steps before then.
    if (state_ == isdone) return;
    Vec2 p = input::mousePosition();
    Vec3 m{p.x, p.y, 0};
    if (m == mouseOldPos) return;
    // 1600 pixels of travel take off 16, so 96 becomes 80: the bar shows 1 - 80/96, about 0.17,
    // and the frame index is 20 * 0.0625 = 1.25, cut to 1. Frame 6 comes once allDistance is 4 or
    // less, after 92 units.
    allDistance -= Vec3::distance(mouseOldPos, m) / kPixelsPerUnit;
    mouseOldPos = m;
    if (Object* s = sliderBar.get())
        if (auto* bar = s->getComponent<Slider>()) bar->setValue(1 - allDistance / kFullStir);
    // One long movement may carry the index past the last frame: that finishes too.
    int n = std::min(static_cast<int>((100 - allDistance) * 0.0625f), kLastFrame);
    if (!framesLoaded_) {
        for (int i = 0; i <= kLastFrame; ++i) frames_[static_cast<size_t>(i)] = Sprite::load(frameName(i));
        framesLoaded_ = true;
    }
    showSprite(eggInBowl.get(), frames_[static_cast<size_t>(std::max(n, 0))]);
    if (n == kLastFrame) {
        setState(isdone);
        // OnButtonUp returns early once the state is isdone, so a later release would not stop the
        // sound.
        stopMix();
        if (StepControl* s = controller()) s->AllDone();
        Object::destroy(&object());
    }
}

ENG_COMPONENT(SpoonControl) {
    t.field("sliderBar", &SpoonControl::sliderBar);
    t.field("bowl", &SpoonControl::bowl);
    t.field("eggInBowl", &SpoonControl::eggInBowl);
    t.field("outBowlSpoon", &SpoonControl::outBowlSpoon);
    t.field("inBowlSpoon", &SpoonControl::inBowlSpoon);
    t.op("OnClick", &SpoonControl::OnClick);
    t.op("OnButtonUp", &SpoonControl::OnButtonUp);
}

}  // namespace game::wings
