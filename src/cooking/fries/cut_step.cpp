/*
 * Runs the cutting scene by the count of finished potatoes. Start sets the count to zero, which
 * arms the first three potatoes; a later count arms those still waiting in the basket, until the
 * count equals the size of stepObjs and the step ends. After arming, the finger is sent from one
 * potato to the board.
 */
#include "cooking/fries/cut_step.hpp"

#include "cooking/fries/cut_potato.hpp"
#include "engine/core/log.hpp"
#include "engine/core/registry.hpp"

namespace game::fries {

using namespace eng;

void CutStep::Start() {
    setCount(0);
}

void CutStep::RestartPlayerTips() {
    stopRoutine("PlayerTips");
    startRoutine("PlayerTips", PlayerTips());
}

// The end is tested first, so with an empty stepObjs a count of 0 ends the step instead of
// logging.
void CutStep::onCount(int v) {
    if (v == static_cast<int>(stepObjs.size())) {
        AllDone();
        return;
    }
    if (v == 0) {
        if (stepObjs.size() < 3) {
            log::write("CutStep on " + object().path() + ": needs three potatoes in stepObjs");
            return;
        }
        for (int i = 0; i < 3; ++i)
            if (Object* o = stepObjs[i].get())
                if (auto* p = o->getComponent<CutPotato>()) p->setState(CutPotato::inBasket);
        origin = stepObjs[1];
    } else if (Object* slots = potatos.get()) {
        // Every potato still waiting in the basket is armed; the last one found leads the finger.
        for (size_t i = 0; i < slots->childCount(); ++i) {
            Object* slot = slots->child(i);
            if (slot->childCount() == 0) continue;
            auto* p = slot->child(0)->getComponent<CutPotato>();
            if (p && p->state() == CutPotato::wait) {
                p->setState(CutPotato::inBasket);
                origin = &p->object();
            }
        }
    }
    target = board;
    RestartPlayerTips();
}

ENG_COMPONENT(CutStep) {
    t.inherit<cooking::StepController>();
    t.field("board", &CutStep::board);
    t.field("potatos", &CutStep::potatos);
}

}  // namespace game::fries
