/*
 * Moves the draining spoon through its part of the frying scene. FryFries releases it from wait to
 * inBasket when frying starts; touching the fries once they are fried loads it, and touching the
 * plate while loaded finishes both objects. It runs no finger tip of its own: it sets origin and
 * target on FryFries and starts and stops the tip there.
 */
#include "cooking/fries/fry_fries_spoonful.hpp"

#include "cooking/fries/fry_fries.hpp"
#include "engine/core/object.hpp"
#include "engine/core/registry.hpp"
#include "engine/physics/physics.hpp"

namespace game::fries {

using namespace eng;
using namespace game::cooking;

FryFries* FryFriesSpoonful::friesItem() const {
    Object* f = fries.get();
    return f ? f->getComponent<FryFries>() : nullptr;
}

void FryFriesSpoonful::Start() {
    state_ = wait;
    oldPos = transform().position();
}

void FryFriesSpoonful::DoAnimation() {
    doAnimation(seq, object());
}

void FryFriesSpoonful::setState(int v) {
    state_ = v;
    switch (v) {
        case inBasket:
            DoAnimation();
            break;
        case colleted:
            setActive(fries_in_spoonful.get(), true);
            if (FryFries* f = friesItem()) {
                f->origin = fries;
                f->target = plate;
            }
            break;
        case done:
            // The wiggle is ended before the pose is written, so that it cannot go on changing the
            // rest angle.
            seq.kill();
            transform().setPosition(oldPos);
            transform().setLocalEulerAngles({0, 0, kRestAngle});
            // FryFries::done moves the basket out of the spoon and back under the fryer, and ends
            // the step.
            if (FryFries* f = friesItem()) f->setState(FryFries::done);
            setActive(fries_in_spoonful.get(), false);
            setActive(object().child(0), true);
            break;
        default:
            break;
    }
}

void FryFriesSpoonful::OnButtonDown() {
    // An empty spoon answers any press; a loaded one only a held button.
    if (!grip_.down(state_ == inBasket || (state_ == colleted && held()))) return;
    if (FryFries* f = friesItem()) f->StopPlayerTip("PlayerTips");
    transform().setLocalEulerAngles({0, 0, 0});
    sfx("button_down");
    seq.kill();
    setActive(object().child(0), false);
}

void FryFriesSpoonful::OnButtonStay() {
    if (!grip_.taken() || !(state_ == inBasket || (state_ == colleted && held()))) return;
    grip_.follow(object());
}

void FryFriesSpoonful::OnButtonUp() {
    // A loaded spoon is let go only once held() is false; an empty one does not depend on held().
    if (!grip_.up() || !(state_ == inBasket || (state_ == colleted && !held()))) return;
    DoAnimation();
    if (state_ == inBasket) {
        transform().setPosition(oldPos);
        transform().setLocalEulerAngles({0, 0, kRestAngle});
    } else {
        // The resting place follows the fryer: with its centre at (2, 1, 0) the spoon goes to (15,
        // 8, 0).
        transform().setPosition(worldOf(machine) + kOnRim);
    }
    if (FryFries* f = friesItem()) f->startRoutine("PlayerTips", f->PlayerTips());
    setActive(object().child(0), true);
    sfx("button_up");
}

void FryFriesSpoonful::OnTriggerEnter(Object& other) {
    if (other.name == "fries") {
        auto* f = other.getComponent<FryFries>();
        // Fries that are not yet fried are ignored, so a spoon dipped in too early stays empty and
        // must enter them again later.
        if (f && f->state() == FryFries::fried) setState(colleted);
    } else if (state_ == colleted && other.name == "plate") {
        grip_.settle();
        setState(done);
    }
}

ENG_COMPONENT(FryFriesSpoonful) {
    t.field("fries", &FryFriesSpoonful::fries);
    t.field("fries_in_spoonful", &FryFriesSpoonful::fries_in_spoonful);
    t.field("machine", &FryFriesSpoonful::machine);
    t.field("plate", &FryFriesSpoonful::plate);
    t.op("DoAnimation", &FryFriesSpoonful::DoAnimation);
    t.op("OnButtonDown", &FryFriesSpoonful::OnButtonDown);
    t.op("OnButtonStay", &FryFriesSpoonful::OnButtonStay);
    t.op("OnButtonUp", &FryFriesSpoonful::OnButtonUp);
}

}  // namespace game::fries
