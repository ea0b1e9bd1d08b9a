/*
 * Drags the knife while it is armed and counts down the lines it touches; at zero it puts the
 * knife back and marks `nowBun` done. The line count must be set before cutting starts, since each
 * line touched lowers it by one.
 */
#include "cooking/hotdog/knife_control.hpp"

#include "cooking/hotdog/bun_control.hpp"
#include "engine/core/registry.hpp"
#include "engine/ui/ui.hpp"

namespace game::hotdog {

using namespace eng;

void KnifeControl::Start() {
    oldPos = transform().position();
    shadow = object().child(0);
}

void KnifeControl::OnDestroy() { seq.kill(); }

void KnifeControl::setState(int v) {
    state_ = v;
    if (v == shouldDo) cooking::doAnimation(seq, object());
}

void KnifeControl::setLineCount(int v) {
    line_count_ = v;
    // Only exactly 0 finishes the bun; other values are just stored.
    if (v != 0) return;
    // With the state at wait and the grip freed, the release that follows returns early and does
    // not undo the resting pose set here.
    setState(wait);
    grip_.up();  // a child still holding on no longer drags it
    transform().setPosition(oldPos);
    seq.kill();
    transform().setLocalScale({1, 1, 1});
    cooking::setActive(shadow.get(), true);
    if (Object* b = nowBun.get())
        if (auto* bc = b->getComponent<BunControl>()) bc->setState(BunControl::done);
}

void KnifeControl::OnButtonDown() {
    if (!grip_.down(state_ == shouldDo && cooking::held())) return;
    // The press may come in mid-wiggle, so the current scale is saved and OnButtonUp puts it back
    // as the paused sequence resumes.
    oldScale = transform().localScale();
    transform().setLocalScale({1, 1, 1});
    seq.setTimeScale(0);
    cooking::setActive(shadow.get(), false);
    cooking::sfx("button_down");
}

void KnifeControl::OnButtonStay() {
    if (state_ != shouldDo || !cooking::held() || !grip_.taken()) return;
    grip_.follow(object());
}

void KnifeControl::OnButtonUp() {
    if (cooking::held()) return;
    // A release without a taken press would restore a scale never saved (zero).
    bool took = grip_.up();
    if (state_ != shouldDo || !took) return;
    transform().setPosition(oldPos);
    seq.setTimeScale(1);
    transform().setLocalScale(oldScale);
    cooking::setActive(shadow.get(), true);
    cooking::sfx("button_up");
}

void KnifeControl::setSortingOrder(int order) {
    if (auto* c = object().getComponent<Canvas>()) c->sortingOrder = order;
}

void KnifeControl::OnTriggerEnter(Object& other) {
    if (other.name == "one_line" && other.getComponent<Image>()) {
        setLineCount(line_count_ - 1);
        // A counted line is removed, so passing over the same place again does not count twice.
        Object::destroy(&other);
    } else if (other.name == "black_line") {
        // The knife's canvas has order 1 while it touches the black line and 4 once it leaves,
        // where the cutting sound stops too.
        setSortingOrder(1);
        cooking::longClip("bun_cutting", true);
    }
}

void KnifeControl::OnTriggerExit(Object& other) {
    if (other.name != "black_line") return;
    setSortingOrder(4);
    cooking::stopLongClip("bun_cutting");
}

ENG_COMPONENT(KnifeControl) {
    t.op("OnButtonDown", &KnifeControl::OnButtonDown);
    t.op("OnButtonStay", &KnifeControl::OnButtonStay);
    t.op("OnButtonUp", &KnifeControl::OnButtonUp);
}

}  // namespace game::hotdog
