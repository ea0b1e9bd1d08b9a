/*
 * Runs the potato-washing scene by its count: each new value reaches onCount, which arms the tap
 * or the potatoes, or ends the scene, and starts the matching finger hint. Tap hints run under the
 * name FingerStay and potato hints under PlayerTips, so code that stops a hint has to pass the
 * right name. A tap that finishes its animation raises the count by one, which brings control back
 * here.
 */
#include "cooking/fries/wash_step.hpp"

#include "cooking/fries/wash_potato.hpp"
#include "cooking/fries/water_control.hpp"
#include "engine/core/log.hpp"
#include "engine/core/registry.hpp"

namespace game::fries {

using namespace eng;

// Null means an index out of range, which is logged, or an empty reference, which is not; callers
// test for both at once.
Object* WashStep::step(int i) const {
    if (i < 0 || i >= static_cast<int>(stepObjs.size())) {
        log::write("WashStep: no step object " + std::to_string(i) + " (the scene lists " +
                   std::to_string(stepObjs.size()) + ")");
        return nullptr;
    }
    return stepObjs[i].get();
}

void WashStep::onCount(int v) {
    if (v == kTapOn || v == kTapOff) {
        Object* tap = step(v);
        if (!tap) return;
        startRoutine("FingerStay", FingerStay(tap->transform().position()));
        if (auto* w = tap->getComponent<WaterControl>()) w->setIsWait(false);
        return;
    }
    // With the five sub-steps 0 to 4, this is count 5, reached once the tap has closed.
    if (v == static_cast<int>(stepObjs.size())) {
        if (Object* f = finger.get()) f->setActive(false);
        AllDone();
        return;
    }
    if (v == kFirstPotato) {
        for (int i = kFirstPotato; i < kTapOff; ++i)
            if (Object* p = step(i))
                if (auto* wp = p->getComponent<WashPotato>()) wp->setState(WashPotato::outWater);
        origin = Ref<Object>(step(kFirstPotato));
        target = water;
        startRoutine("PlayerTips", PlayerTips());
        return;
    }
    // A potato is done: re-arm those still waiting in their slots. The scan goes on to the end,
    // so the finger starts from the last one.
    if (Object* slots = potatos.get()) {
        // Counts 2 and 3 come here. A slot whose first child is not a potato is skipped.
        for (size_t i = 0; i < slots->childCount(); ++i) {
            Object* p = slots->child(i)->child(0);
            auto* wp = p ? p->getComponent<WashPotato>() : nullptr;
            if (!wp || wp->state() != WashPotato::wait) continue;
            wp->setState(WashPotato::outWater);
            origin = Ref<Object>(p);
        }
    }
    startRoutine("PlayerTips", PlayerTips());
}

void WashStep::StopPlayerTip(std::string tipName) {
    if (Object* f = finger.get()) f->setActive(false);
    // The tween moves the finger apart from the routine, so stopping the routine alone would not
    // end a move already begun.
    tween.kill();
    stopRoutine(tipName);
}

ENG_COMPONENT(WashStep) {
    t.inherit<cooking::StepController>();
    t.field("water", &WashStep::water);
    t.field("potatos", &WashStep::potatos);
    t.op("StopPlayerTip", &WashStep::StopPlayerTip);
}

}  // namespace game::fries
