/*
 * Counts the wings into the fryer and starts what follows from each count. PlayerTips keeps
 * pointing from a waiting wing to the fryer, the third wing starts the shared frying, and the end
 * of the progress bar gives the turn to the tongs. The code expects the wings in the first kWings
 * entries of stepObjs and the tongs after them.
 */
#include "cooking/wings/wing_oil_step.hpp"

#include "cooking/fries/oil_machine.hpp"
#include "cooking/wings/clamp_control.hpp"
#include "cooking/wings/wing_oil.hpp"
#include "engine/core/object.hpp"
#include "engine/core/registry.hpp"
#include "engine/ui/ui.hpp"
#include "engine/ui/ui_tweens.hpp"

namespace game::wings {

using namespace eng;
using namespace game::cooking;

void WingOilStep::Start() {
    longClip("stove", true);
    nowPointObj = oilMachine;
    startRoutine("PlayerTips", PlayerTips());
}

Routine WingOilStep::PlayerTips() {
    // Each pass looks again for the first wing still in out_oil, and the routine ends when there
    // is none.
    for (;;) {
        co_await eng::wait(2.0);
        Object* wing = nullptr;
        for (size_t i = 0; i < stepObjs.size() && i < kWings && !wing; ++i) {
            Object* o = stepObjs[i].get();
            auto* w = o ? o->getComponent<WingOil>() : nullptr;
            if (w && w->state() == WingOil::out_oil) wing = o;
        }
        if (!wing) co_return;
        co_await eng::wait(MoveFingerToShowHowToDo(wing->transform().position(), worldOf(nowPointObj)));
    }
}

void WingOilStep::onCount(int v) {
    // Picking up a wing stopped the hint, and OnButtonUp does not restart it for a wing in the
    // oil, so it resumes here.
    if (v <= 2) startRoutine("PlayerTips", PlayerTips());
    if (v == kWings) {
        for (size_t i = 0; i < stepObjs.size() && i < kWings; ++i)
            if (Object* o = stepObjs[i].get())
                if (auto* w = o->getComponent<WingOil>()) w->setState(WingOil::fried_in_oil);
        longClip("frying", true);
        if (Object* m = oilMachine.get())
            if (auto* fryer = m->getComponent<fries::OilMachine>()) fryer->startRoutine("StartPops", fryer->StartPops());
        if (Object* s = slider.get()) {
            s->setActive(true);
            if (auto* bar = s->getComponent<Slider>()) {
                // The tween may finish after this component is gone, so the callback holds a Ref
                // and tests it.
                Ref<WingOilStep> self(this);
                tweens::sliderValue(*bar, 1, kFryingSeconds).onComplete([self] {
                    WingOilStep* step = self.get();
                    if (!step) return;
                    setActive(step->slider.get(), false);
                    // With three wings counted this is index 3, the first entry after the wings.
                    size_t i = static_cast<size_t>(step->count());
                    Object* tongs = i < step->stepObjs.size() ? step->stepObjs[i].get() : nullptr;
                    if (auto* c = tongs ? tongs->getComponent<ClampControl>() : nullptr) c->setState(ClampControl::shouldDo);
                });
            }
        }
    }
    if (v == static_cast<int>(stepObjs.size())) {
        stopLongClip("frying");
        stopLongClip("stove");
        AllDone();
    }
}

ENG_COMPONENT(WingOilStep) {
    t.inherit<cooking::StepController>();
    t.field("oilMachine", &WingOilStep::oilMachine);
    t.field("slider", &WingOilStep::slider);
}

}  // namespace game::wings
