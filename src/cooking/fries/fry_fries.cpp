/*
 * Drives the frying scene as a chain of states held by the basket of fries. Dragging it onto the
 * fryer's trigger enters inOil, which starts the oil, the browning and the progress bar together;
 * when the bar's tween ends, the state becomes fried. The spoon then takes the basket along and,
 * over the plate, sets done here, which puts the basket back and closes the step. The spoon reads
 * state() and calls setState(), so the two classes depend on each other's order of changes.
 */
#include "cooking/fries/fry_fries.hpp"

#include "cooking/fries/fry_fries_spoonful.hpp"
#include "cooking/fries/oil_machine.hpp"
#include "engine/core/object.hpp"
#include "engine/core/registry.hpp"
#include "engine/ui/ui.hpp"
#include "engine/ui/ui_tweens.hpp"

namespace game::fries {

using namespace eng;
using namespace game::cooking;

OilMachine* FryFries::oilMachine() const {
    Object* m = machine.get();
    return m ? m->getComponent<OilMachine>() : nullptr;
}

FryFriesSpoonful* FryFries::spoon() const {
    Object* s = spoonful.get();
    return s ? s->getComponent<FryFriesSpoonful>() : nullptr;
}

void FryFries::startTips() {
    startRoutine("PlayerTips", PlayerTips());
}

void FryFries::Start() {
    sfx("tong");
    longClip("stove", true);
    setState(inBasket);
    oldPos = transform().position();
}

void FryFries::setState(int v) {
    state_ = v;
    switch (v) {
        case inBasket:
            origin = Ref<Object>(&object());
            target = machine;
            startTips();
            break;
        case inOil:
            enterOil();
            break;
        case done:
            finish();
            break;
        default:
            break;
    }
}

void FryFries::enterOil() {
    longClip("frying", true);
    StopPlayerTip("PlayerTips");
    origin = spoonful;
    target = Ref<Object>(&object());
    startTips();
    // StartPops runs on the OilMachine, not on this component, so finish() has to stop it on that
    // same component.
    if (OilMachine* m = oilMachine()) m->startRoutine("StartPops", m->StartPops());
    setActive(object().child(1), false);
    if (Object* f = fries.get()) {
        f->setActive(true);
        for (size_t i = 0; i < f->childCount(); ++i) {
            Object* first = f->child(i)->child(0);
            if (auto* img = first ? first->getComponent<Image>() : nullptr)
                tweens::color(*img, Color::white(), kFryingSeconds);
        }
    }
    if (Object* s = slider.get()) {
        s->setActive(true);
        if (auto* bar = s->getComponent<Slider>()) {
            // The callback runs much later, so it holds Refs and looks both objects up again
            // instead of keeping raw pointers. It writes state_ directly, which is all
            // setState(fried) would do, as fried has no entry action.
            Ref<FryFries> self(this);
            Ref<Object> barObj(s);
            // Frying ends when the bar is full: the spoon may collect from then on.
            tweens::sliderValue(*bar, 1, kFryingSeconds).onKill([self, barObj] {
                setActive(barObj.get(), false);
                if (FryFries* f = self.get()) f->state_ = fried;
            });
        }
    }
    // Until this call the spoon is in its wait state and takes no press.
    if (FryFriesSpoonful* sp = spoon()) sp->setState(FryFriesSpoonful::inBasket);
}

void FryFries::finish() {
    if (OilMachine* m = oilMachine()) m->stopRoutine("StartPops");
    // Local values kept: the spoon's wiggle must not leave the basket squashed.
    object().setParent(machine.get(), false);
    // Set after setParent, because keeping local values under a new parent can move the basket in
    // the world.
    transform().setPosition(oldPos);
    transform().setLocalEulerAngles({0, 0, 0});
    if (Object* load = object().child(1)) {
        load->setActive(true);
        setActive(load->child(0), true);
    }
    AllDone();
    stopLongClip("frying");
    stopLongClip("stove");
}

void FryFries::OnButtonDown() {
    if (!grip_.down(state_ == inBasket && held())) return;
    sfx("button_down");
    setActive(object().child(0), false);
    StopPlayerTip("PlayerTips");
}

void FryFries::OnButtonStay() {
    if (!grip_.taken() || state_ != inBasket || !held()) return;
    grip_.follow(object());
}

void FryFries::OnButtonUp() {
    if (held() || !grip_.up() || state_ != inBasket) return;
    transform().setPosition(oldPos);
    setActive(object().child(0), true);
    sfx("button_up");
    startTips();
}

void FryFries::OnTriggerEnter(Object& other) {
    if (state_ == inBasket && other.name == "machine") {
        grip_.settle();
        transform().setPosition(other.transform().position() + Vec3{-10, 7, 0});
        setState(inOil);
    } else if (state_ == fried && other.name == "spoonful") {
        // The state stays fried here: the spoon's own trigger handler tests for fried before it
        // changes to colleted, and it may run after this one.
        setActive(fries.get(), false);
        object().setParent(inSpoonful.get(), false);
        transform().setLocalPosition({0, 0, 0});
    }
}

ENG_COMPONENT(FryFries) {
    t.inherit<cooking::StepController>();
    t.field("spoonful", &FryFries::spoonful);
    t.field("inSpoonful", &FryFries::inSpoonful);
    t.field("machine", &FryFries::machine);
    t.field("slider", &FryFries::slider);
    t.field("fries", &FryFries::fries);
    t.op("OnButtonDown", &FryFries::OnButtonDown);
    t.op("OnButtonStay", &FryFries::OnButtonStay);
    t.op("OnButtonUp", &FryFries::OnButtonUp);
}

}  // namespace game::fries
