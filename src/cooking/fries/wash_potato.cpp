/*
 * Washes one potato on its way from the basket slot through the water to the plate. A drag onto
 * the water trigger enters inWater, where rubbing with the pointer uses up allDistance; at zero
 * the potato is clean and can be dragged to the plate, which enters done and raises the
 * controller's count a frame later. The button handlers act by state_, while the trigger handler
 * and scrub() move it forward. The controller's finger tip serves the basket; from the water on,
 * the potato runs its own.
 */
#include "cooking/fries/wash_potato.hpp"

#include <algorithm>

#include "cooking/common/cooking.hpp"
#include "cooking/fries/wash_step.hpp"
#include "engine/core/registry.hpp"
#include "engine/physics/physics.hpp"
#include "engine/time/clock.hpp"
#include "engine/ui/input.hpp"
#include "engine/ui/ui.hpp"

namespace game::fries {

using namespace eng;
using cooking::held;
using cooking::sfx;

WashStep* WashPotato::controller() const {
    Object* s = steps.get();
    return s ? s->getComponent<WashStep>() : nullptr;
}

void WashPotato::showFirstChild(bool on) {
    if (Object* c = object().child(0)) c->setActive(on);
}

void WashPotato::Start() {
    oldPos = transform().position();
}

void WashPotato::setState(int v) {
    state_ = v;
    switch (v) {
        case inWater: {
            // One potato in the water at a time: the others wait until the controller re-arms.
            if (Object* slots = potatos.get())
                for (size_t i = 0; i < slots->childCount(); ++i) {
                    // A slot is empty while its potato is dragged or washed, since OnButtonDown
                    // moves it under steps, so a missing child is normal here.
                    Object* p = slots->child(i)->child(0);
                    auto* other = p ? p->getComponent<WashPotato>() : nullptr;
                    if (other && other != this && other->state() == outWater) other->setState(wait);
                }
            transform().setPosition(inWaterPos->transform().position());
            transform().setLocalEulerAngles({0, 0, -30});
            inWaterSpite->setActive(true);
            slider->setActive(true);
            startRoutine("FingerUpDown", FingerUpDown());
            break;
        }
        case clean:
            stopRoutine("FingerUpDown");
            target = donePos;
            startRoutine("PlayerTips", PlayerTips());
            break;
        case done: {
            stopRoutine("PlayerTips");
            tween.kill();
            object().setParent(donePos.get());
            // The potato left this slot when it was picked up, so destroying the slot does not
            // take the potato with it.
            Object::destroy(outWaterPos.get());
            // These are local values and so must follow setParent, which makes donePos their
            // frame.
            transform().setLocalPosition({0, 0, 0});
            transform().setLocalEulerAngles({0, 0, 0});
            transform().setLocalScale({0.7f, 0.7f, 1});
            // The slot leaves the hierarchy at the end of this frame; the controller's scan of
            // the slots must not meet it, so the count moves on in the next frame.
            invoke("SetNextState", Time::deltaTime());
            break;
        }
        default:
            break;
    }
}

void WashPotato::SetNextState() {
    if (WashStep* s = controller()) s->setCount(s->count() + 1);
    sfx("crumbs");
}

void WashPotato::OnButtonDown() {
    if (!grip_.down(held() && (state_ == outWater || state_ == inWater || state_ == clean))) return;
    switch (state_) {
        case outWater:
            object().setParent(steps.get());
            showFirstChild(false);
            if (WashStep* s = controller()) s->StopPlayerTip("PlayerTips");
            sfx("button_down");
            break;
        case inWater:
            cooking::longClip("wash", true);
            break;
        case clean:
            showFirstChild(false);
            if (Object* o = inWaterSpite.get()) o->setActive(false);
            sfx("button_down");
            break;
        default:
            break;
    }
}

// In the water the potato stays put and the pointer rubs it; in outWater and clean it is carried
// along.
void WashPotato::OnButtonStay() {
    if (!grip_.taken()) return;
    if (state_ == outWater || (state_ == clean && held()))
        follow();
    else if (state_ == inWater && held())
        scrub();
}

void WashPotato::OnButtonUp() {
    if (held() || !grip_.up()) return;
    switch (state_) {
        case outWater:
            object().setParent(outWaterPos.get());
            transform().setPosition(oldPos);
            showFirstChild(true);
            sfx("button_up");
            // The press stopped the controller's tip, so a drag that missed the water has to start
            // it again.
            if (WashStep* s = controller()) s->startRoutine("PlayerTips", s->PlayerTips());
            break;
        case inWater:
            cooking::stopLongClip("wash");
            break;
        case clean:
            // Back into the basin rather than home: it is washed already.
            transform().setPosition(inWaterPos->transform().position());
            showFirstChild(true);
            if (Object* o = inWaterSpite.get()) o->setActive(true);
            sfx("button_down");
            break;
        default:
            break;
    }
}

void WashPotato::OnTriggerEnter(Object& other) {
    if (state_ == outWater && other.name == "water") {
        grip_.settle();
        // The press that brought the potato here was made in outWater and started no washing
        // sound, so it starts here; later presses start it in OnButtonDown.
        cooking::longClip("wash", true);
        setState(inWater);
    } else if (state_ == clean && other.name == "plate") {
        grip_.settle();
        setState(done);
    }
}

void WashPotato::follow() { grip_.follow(object()); }

void WashPotato::scrub() {
    Vec2 screen = input::mousePosition();
    Vec3 m{screen.x, screen.y, 0};
    if (m == mouseOldPos) return;
    Vec3 w = Camera::main()->screenToWorld({m.x, m.y, 100});
    if (Vec3::distance(transform().position(), w) >= kReach) return;
    // Reach is tested in world units, but the dirt removed is measured on the screen, in pixels
    // divided by kPixelsPerUnit.
    allDistance -= Vec3::distance(mouseOldPos, m) / kPixelsPerUnit;
    mouseOldPos = m;
    // With a quarter of kFullDirt left, the bar shows 0.75 and the dirt has an alpha of 0.25.
    if (Object* s = slider.get())
        if (auto* bar = s->getComponent<Slider>()) bar->setValue(1 - allDistance / kFullDirt);
    // The last stroke can take allDistance below zero, so the alpha is held at 0.
    if (Object* d = dirtSpite.get())
        if (auto* img = d->getComponent<Image>())
            img->color = {1, 1, 1, std::max(0.0f, allDistance / kFullDirt)};
    if (allDistance <= 0) {
        if (Object* o = inWaterSpite.get()) o->setActive(false);
        if (Object* o = slider.get()) o->setActive(false);
        // The grip is not settled here, so a button still held carries the clean potato from the
        // next OnButtonStay on.
        setState(clean);
        cooking::stopLongClip("wash");
    }
}

Routine WashPotato::PlayerTips() {
    // Both ends are passed as functions, so they are read when asked for and not fixed when the
    // routine starts.
    return cooking::playerTips(
        finger, tween, [this] { return transform().position(); },
        [this] { return cooking::worldOf(target); });
}

Routine WashPotato::FingerUpDown() {
    const Vec3 up{0, 5, 0};
    for (;;) {
        Vec3 p = transform().position();
        // The move returns how long to wait for it; eng:: is needed because plain wait is a state
        // constant in this class. For a potato at y = 20 the finger goes from 25 to 15, then back
        // up.
        co_await eng::wait(MoveFingerToShowHowToDo(p + up, p - up));
        p = transform().position();
        co_await eng::wait(MoveFingerToShowHowToDo(p - up, p + up));
        co_await eng::wait(2.0);
    }
}

float WashPotato::MoveFingerToShowHowToDo(Vec3 originPos, Vec3 targetPos) {
    return cooking::moveFinger(finger, tween, originPos, targetPos);
}

void WashPotato::StopPlayerTip(std::string tipName) {
    // The routine only launches the finger's moves; one under way belongs to tween and is ended
    // separately.
    stopRoutine(tipName);
    tween.kill();
}

ENG_COMPONENT(WashPotato) {
    t.field("steps", &WashPotato::steps);
    t.field("outWaterPos", &WashPotato::outWaterPos);
    t.field("inWaterPos", &WashPotato::inWaterPos);
    t.field("donePos", &WashPotato::donePos);
    t.field("inWaterSpite", &WashPotato::inWaterSpite);
    t.field("dirtSpite", &WashPotato::dirtSpite);
    t.field("slider", &WashPotato::slider);
    t.field("potatos", &WashPotato::potatos);
    t.field("target", &WashPotato::target);
    t.field("finger", &WashPotato::finger);
    t.field("allDistance", &WashPotato::allDistance);
    t.op("OnButtonDown", &WashPotato::OnButtonDown);
    t.op("OnButtonStay", &WashPotato::OnButtonStay);
    t.op("OnButtonUp", &WashPotato::OnButtonUp);
    t.op("SetNextState", &WashPotato::SetNextState);
    t.op("StopPlayerTip", &WashPotato::StopPlayerTip);
}

}  // namespace game::fries
