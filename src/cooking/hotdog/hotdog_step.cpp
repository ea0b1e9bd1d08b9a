/*
 * Turns each count into the next task. Counts 0 and 3 unlock a stove button, 1 unlocks the oil
 * bottle and guides the finger to the oil, and 2 arms the tongs, which guide with the finger
 * themselves. A count equal to the number of step objects ends the scene.
 */
#include "cooking/hotdog/hotdog_step.hpp"

#include "cooking/hotdog/hotdog_clamp.hpp"
#include "cooking/hotdog/oil_bottle.hpp"
#include "cooking/hotdog/stove_btn.hpp"
#include "engine/core/object_tweens.hpp"
#include "engine/core/registry.hpp"

namespace game::hotdog {

using namespace eng;

namespace {
// Gives null for an index past the end, an empty Ref or a missing component, so callers need a
// single test.
template <class T>
T* stepAt(const std::vector<Ref<Object>>& objs, size_t i) {
    Object* o = i < objs.size() ? objs[i].get() : nullptr;
    return o ? o->getComponent<T>() : nullptr;
}
}  // namespace

void HotdogStep::Start() { setCount(0); }

void HotdogStep::onCount(int v) {
    switch (v) {
        case 0:
        case 3: {
            size_t i = v == 0 ? 0 : 3;
            // Both taps are hinted over the one stove button.
            Vec3 at = stepObjs.empty() ? Vec3{} : cooking::worldOf(stepObjs[0]);
            startRoutine("FingerStay", FingerStay(at));
            if (auto* b = stepAt<StoveBtn>(stepObjs, i)) b->setLockKey(true);
            break;
        }
        case 1:
            origin = stepObjs.size() > 1 ? stepObjs[1] : Ref<Object>();
            target = oil;
            if (auto* b = stepAt<OilBottle>(stepObjs, 1)) b->setLockKey(true);
            startRoutine("PlayerTips", PlayerTips());
            break;
        case 2:
            if (auto* c = stepAt<HotdogClamp>(stepObjs, 2)) c->setState(HotdogClamp::shouldDo);
            break;
        default:
            break;
    }
    if (v == static_cast<int>(stepObjs.size())) AllDone();
}

// The caller names the routine to end, such as "FingerStay" or "PlayerTips"; the finger is hidden
// as well, because either may stop while it shows.
void HotdogStep::StopPlayerTip(std::string tipName) {
    cooking::setActive(finger.get(), false);
    tween.kill();
    stopRoutine(tipName);
}

// `pos` is taken by value so that it lives on in the coroutine across the waits. One round lasts
// 0.4 + 0.2 + 0.4 + 2.0 = 3 s.
Routine HotdogStep::FingerStay(Vec3 pos) {
    for (;;) {
        for (int blink = 0; blink < 2; ++blink) {
            Object* f = finger.get();
            if (!f) co_return;
            f->transform().setPosition(cooking::keepFingerOnScreen(*f, pos));
            f->setActive(true);
            tweens::scale(*f, {0.6f, 0.6f, 1}, 0.4f);
            co_await wait(0.4);
            // Fetched again because the finger may have been destroyed during the wait.
            if (Object* g = finger.get()) g->setActive(false);
            co_await wait(blink == 0 ? 0.2 : 2.0);
        }
    }
}

ENG_COMPONENT(HotdogStep) {
    t.inherit<cooking::StepController>();
    t.field("oil", &HotdogStep::oil);
}

}  // namespace game::hotdog
