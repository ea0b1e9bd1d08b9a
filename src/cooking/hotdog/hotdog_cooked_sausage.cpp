/*
 * Carries the sausage under the mix step's object while it is held and, on release, returns it to
 * its former parent, sibling index and start position.
 */
#include "cooking/hotdog/hotdog_cooked_sausage.hpp"

#include "engine/core/registry.hpp"

namespace game::hotdog {

using namespace eng;
using cooking::setActive;
using cooking::sfx;

void HotdogCookedSausage::Start() {
    oldPos = transform().position();
}

void HotdogCookedSausage::OnDestroy() {
    seq.kill();
}

void HotdogCookedSausage::setIsWait(bool v) {
    isWait_ = v;
    if (!v) mixAttention(seq, object());
}

void HotdogCookedSausage::OnButtonDown() {
    if (!grip_.down(!isWait_)) return;
    transform().setLocalScale({1, 1, 1});
    // Paused rather than killed, so OnButtonUp can set the speed back to 1 and restart the same
    // sequence.
    seq.setTimeScale(0);
    setActive(object().child(0), false);
    sfx("button_down");
    HotdogMixStep* s = steps.get();
    home_.lift(object(), s ? &s->object() : nullptr);
}

void HotdogCookedSausage::OnButtonStay() {
    if (!grip_.taken() || isWait_) return;
    grip_.follow(object());
}

void HotdogCookedSausage::OnButtonUp() {
    // The order matters: while held() is true the grip is left alone, and it is freed before
    // `isWait_` is tested, even if the sausage was set waiting during the drag.
    if (cooking::held() || !grip_.up() || isWait_) return;
    seq.setTimeScale(1);
    seq.restart();
    home_.restore(object());
    transform().setPosition(oldPos);
    setActive(object().child(0), true);
    sfx("button_up");
}

ENG_COMPONENT(HotdogCookedSausage) {
    t.field("steps", &HotdogCookedSausage::steps);
    t.op("OnButtonDown", &HotdogCookedSausage::OnButtonDown);
    t.op("OnButtonStay", &HotdogCookedSausage::OnButtonStay);
    t.op("OnButtonUp", &HotdogCookedSausage::OnButtonUp);
}

}  // namespace game::hotdog
