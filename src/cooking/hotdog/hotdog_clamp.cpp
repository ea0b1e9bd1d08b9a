/*
 * Moves the tongs through their job by press events and trigger contacts. setState(shouldDo)
 * resets the count and starts the bounce and the finger; after that a press takes the tongs,
 * touching a sausage hangs it at `sausagePos`, and touching the pan leaves it there and raises the
 * count. Count 3 starts the frying, and the end of the slider's fill moves the step controller on.
 * Both tip routines share one finger and one `tween`, so a routine is stopped before the other
 * takes over. `oldPos`, read at Start, is the place the tongs return to.
 */
#include "cooking/hotdog/hotdog_clamp.hpp"

#include "cooking/hotdog/hotdog_sausage.hpp"
#include "cooking/hotdog/hotdog_step.hpp"
#include "engine/core/object_tweens.hpp"
#include "engine/core/registry.hpp"
#include "engine/ui/ui.hpp"
#include "engine/ui/ui_tweens.hpp"

namespace game::hotdog {

using namespace eng;

namespace {
HotdogSausage* sausageOf(Object* o) { return o ? o->getComponent<HotdogSausage>() : nullptr; }
}  // namespace

void HotdogClamp::Start() { oldPos = transform().position(); }

void HotdogClamp::OnDestroy() {
    seq.kill();
    fill_.kill();
    oilFade_.kill();
}

void HotdogClamp::setState(int v) {
    state_ = v;
    // Other states are only stored; the bounce and the finger stay as they are.
    if (v != shouldDo) return;
    // Comes before the tips start, because it picks `nowPointObj`, the target that PlayerTips
    // points at.
    setCount(0);
    startAnimation();
    stopRoutine("PlayerTips");
    startRoutine("PlayerTips", PlayerTips());
}

void HotdogClamp::startAnimation() {
    seq.kill();
    seq = tw::sequence();
    seq.append(tweens::scale(object(), {0.8f, 1.2f, 1}, 0.2f))
        .append(tweens::scale(object(), {1.2f, 0.8f, 1}, 0.2f))
        .append(tweens::scale(object(), {1, 1, 1}, 0.2f))
        .appendInterval(1.0f)
        .setLoops(-1, tw::LoopType::Restart);  // back to rest every pass, whatever the default
}

void HotdogClamp::setIsUsing(bool v) {
    isUsing_ = v;
    if (v) {
        stopRoutine("PlayerTipsPan");
        startRoutine("PlayerTipsPan", PlayerTipsPan());
    } else {
        stopRoutine("PlayerTips");
        stopRoutine("PlayerTipsPan");
        // A stopped routine can leave the finger in mid-move and visible, so its tween is killed
        // and it is hidden here too.
        tween.kill();
        cooking::setActive(finger.get(), false);
    }
}

// The scan finds the first sausage not yet in the pan, so a dropped one must have its inPan flag
// set before this call. When all are in the pan, `nowPointObj` keeps its last value.
void HotdogClamp::setCount(int v) {
    count_ = v;
    if (v == 3) startFrying();
    if (Object* group = sausages.get())
        for (size_t i = 0; i < group->childCount(); ++i) {
            HotdogSausage* s = sausageOf(group->child(i));
            if (s && !s->inPan()) {
                nowPointObj = group->child(i);
                break;
            }
        }
}

void HotdogClamp::startFrying() {
    seq.kill();
    transform().setPosition(oldPos);
    transform().setLocalScale({1, 1, 1});
    cooking::setActive(object().child(0), true);
    cooking::sfx("button_up");
    grip_.up();  // a child still holding on no longer drags them
    // The tongs are put away: their picture no longer takes touches.
    if (object().childCount() > 0) {
        Object* pic = object().child(object().childCount() - 1);
        if (auto* img = pic->getComponent<Image>()) img->raycastTarget = false;
        if (auto* trigger = pic->getComponent<EventTrigger>()) Object::destroy(trigger);
    }

    // The slider's tween may finish after the tongs are gone, so the callback holds a Ref and
    // checks it before touching any member.
    Ref<HotdogClamp> self(this);
    if (Object* s = slider.get()) {
        s->setActive(true);
        if (auto* bar = s->getComponent<Slider>())
            fill_ = tweens::sliderValue(*bar, 1, 10.0f).onComplete([self] {
                HotdogClamp* me = self.get();
                if (!me) return;
                cooking::stopLongClip("frying");
                cooking::setActive(me->slider.get(), false);
                // HotdogStep arms the tongs at count 2, so this leads to 3, the second tap on the
                // stove.
                if (HotdogStep* st = me->steps.get()) st->setCount(st->count() + 1);
            });
    }
    cooking::setActive(smoke.get(), true);
    if (Object* group = sausages.get())
        for (size_t i = 0; i < group->childCount(); ++i) {
            Object* sausage = group->child(i);
            // Child 0 is the cooked look. It turns opaque in the same 10 s in which the slider
            // fills and the oil fades, so these three durations belong together.
            if (Object* cooked = sausage->child(0))
                if (auto* img = cooked->getComponent<Image>()) tweens::color(*img, {1, 1, 1, 1}, 10.0f);
            if (HotdogSausage* s = sausageOf(sausage)) s->DoInOilAnimation();
        }
    cooking::longClip("frying", true);
    if (Object* o = oil.get())
        if (auto* img = o->getComponent<Image>()) oilFade_ = tweens::color(*img, {1, 1, 1, 0}, 10.0f);
}

// ------------------------------------------------------------------------------ the dragging

void HotdogClamp::OnButtonDown() {
    if (!grip_.down(state_ == shouldDo)) return;
    transform().setLocalScale({1, 1, 1});
    // The bounce is paused so that it does not overwrite the scale just reset. A release does not
    // resume it but builds a new one in startAnimation.
    seq.setTimeScale(0);
    cooking::setActive(object().child(0), false);
    tween.kill();
    cooking::setActive(finger.get(), false);
    stopRoutine("PlayerTips");
    cooking::sfx("button_down");
}

void HotdogClamp::OnButtonStay() {
    if (state_ != shouldDo || !grip_.taken()) return;
    grip_.follow(object());
}

void HotdogClamp::OnButtonUp() {
    if (cooking::held()) return;
    // The grip is freed before the state is tested, so a change of state during the drag cannot
    // leave it taken. After the third sausage startFrying has already freed it, and this release
    // then restarts neither bounce nor tips.
    bool took = grip_.up();
    if (state_ != shouldDo || !took) return;
    transform().setLocalScale({1, 1, 1});
    startAnimation();
    transform().setPosition(oldPos);
    cooking::setActive(object().child(0), true);
    cooking::sfx("button_up");
    // Still true only when the sausage never reached the pan: it goes back to the plate, to its
    // own start position and its 25 degree tilt. It is reparented first, since restack works on
    // the plate's children.
    if (isUsing_) {
        setIsUsing(false);
        if (Object* s = nowSausage.get()) {
            s->setParent(sausages.get());
            if (HotdogSausage* hs = sausageOf(s)) s->transform().setPosition(hs->oldPos);
            restack(sausages.get());
            s->transform().setEulerAngles({0, 0, 25});
        }
    }
    stopRoutine("PlayerTips");
    startRoutine("PlayerTips", PlayerTips());
}

void HotdogClamp::OnTriggerEnter(Object& other) {
    // The tongs carry one sausage at a time; touching others on the way to the pan does nothing.
    if (cooking::namePrefix(other.name) == "sausage" && !isUsing_) {
        cooking::sfx("tong");
        setIsUsing(true);
        if (Object* grip = sausagePos.get()) {
            other.transform().setPosition(grip->transform().position());
            other.setParent(grip);
        }
        nowSausage = &other;
        other.transform().setEulerAngles({0, 0, 0});
    }
    if (other.name == "pan" && isUsing_) {
        Object* s = nowSausage.get();
        if (s) {
            // Reparented before setInPan, which restacks whatever parent the sausage has at that
            // moment.
            s->setParent(sausages.get());
            if (HotdogSausage* hs = sausageOf(s)) hs->setInPan(true);
        }
        setCount(count_ + 1);
        setIsUsing(false);
    }
}

// ------------------------------------------------------------------------------------- finger

float HotdogClamp::MoveFingerToShowHowToDo(Vec3 originPos, Vec3 targetPos) {
    return cooking::moveFinger(finger, tween, originPos, targetPos);
}

Routine HotdogClamp::PlayerTips() {
    return cooking::playerTips(
        finger, tween, [this] { return transform().position(); },
        [this] { return cooking::worldOf(nowPointObj); });
}

Routine HotdogClamp::PlayerTipsPan() {
    return cooking::playerTips(
        finger, tween, [this] { return transform().position(); }, [this] { return cooking::worldOf(pan); });
}

ENG_COMPONENT(HotdogClamp) {
    t.field("steps", &HotdogClamp::steps);
    t.field("sausages", &HotdogClamp::sausages);
    t.field("sausagePos", &HotdogClamp::sausagePos);
    t.field("pan", &HotdogClamp::pan);
    t.field("oil", &HotdogClamp::oil);
    t.field("slider", &HotdogClamp::slider);
    t.field("smoke", &HotdogClamp::smoke);
    t.field("finger", &HotdogClamp::finger);
    t.op("OnButtonDown", &HotdogClamp::OnButtonDown);
    t.op("OnButtonStay", &HotdogClamp::OnButtonStay);
    t.op("OnButtonUp", &HotdogClamp::OnButtonUp);
}

}  // namespace game::hotdog
