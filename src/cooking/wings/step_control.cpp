/*
 * Passes the turn from tool to tool, with the inherited count() as the index into stepObjs. When
 * an egg or the salt touches the bowl on its turn, OnTriggerEnter marks it done, raises the count
 * and, after kTurnDelay, has a Start method give the next tool shouldDo. PlayerTips meanwhile
 * glides the finger from the current tool to the bowl. The spoon does not raise the count; it
 * calls AllDone itself.
 */
#include "cooking/wings/step_control.hpp"

#include "cooking/wings/egg.hpp"
#include "cooking/wings/salt_control.hpp"
#include "cooking/wings/spoon_control.hpp"
#include "engine/core/object.hpp"
#include "engine/core/object_tweens.hpp"
#include "engine/core/registry.hpp"

namespace game::wings {

using namespace eng;

// Null when the count is outside stepObjs or the entry's object is gone; callers test for it.
Object* StepControl::current() const {
    int i = count();
    return i >= 0 && static_cast<size_t>(i) < stepObjs.size() ? stepObjs[static_cast<size_t>(i)].get()
                                                              : nullptr;
}

void StepControl::startTips() { startRoutine("PlayerTips", PlayerTips()); }

void StepControl::Start() {
    if (Object* o = current())
        if (auto* egg = o->getComponent<Egg>()) egg->setState(Egg::shouldDo);
    startTips();
}

void StepControl::OnTriggerEnter(Object& other) {
    // A tool counts once, on its turn: a shaker turning over the rim while it pours may touch
    // the bowl again.
    if (other.name == "egg") {
        auto* egg = other.getComponent<Egg>();
        if (!egg || egg->state() != Egg::shouldDo) return;
        egg->setState(Egg::done);
        // The counts fix the order in stepObjs: eggs at 0 to 2, salt at 3, spoon at 4. The first
        // egg makes the count 1 and calls for another egg; the third makes it 3 and calls for the
        // salt.
        if (count() == 0 || count() == 1) {
            setCount(count() + 1);
            invoke("StartNextEgg", kTurnDelay);
        } else if (count() == 2) {
            setCount(3);
            invoke("StartSalt", kTurnDelay);
        }
    } else if (other.name == "salt") {
        auto* salt = other.getComponent<SaltControl>();
        if (!salt || salt->state() != SaltControl::shouldDo) return;
        salt->setState(SaltControl::done);
        setCount(count() + 1);
        invoke("StartNextSpoon", kTurnDelay);
    } else if (other.name == "spoon") {
        auto* spoon = other.getComponent<SpoonControl>();
        if (spoon && spoon->state() == SpoonControl::shouldDo)
            startRoutine("PlayerTipsInBowl", PlayerTipsInBowl());
    }
}

void StepControl::StartNextEgg() {
    if (Object* o = current())
        if (auto* egg = o->getComponent<Egg>()) egg->setState(Egg::shouldDo);
    startTips();
}

void StepControl::StartSalt() {
    if (Object* o = current())
        if (auto* salt = o->getComponent<SaltControl>()) salt->setState(SaltControl::shouldDo);
    startTips();
}

void StepControl::StartNextSpoon() {
    if (Object* o = current())
        if (auto* spoon = o->getComponent<SpoonControl>()) spoon->setState(SpoonControl::shouldDo);
    startTips();
}

// Returns the glide's length in seconds so that the routines can wait for it: 400 units at
// kFingerSpeed take 2 s. Without a finger it returns 0.
float StepControl::MoveFingerToShowHowToDo(Vec3 originPos, Vec3 targetPos) {
    Object* f = finger.get();
    if (!f) return 0;
    f->transform().setLocalPosition(originPos);
    f->setActive(true);
    float d = Vec3::distance(originPos, targetPos) / kFingerSpeed;
    // Never killed: each glide runs to its end and hides the finger there.
    Ref<Object> ref(f);
    tw::sequence().append(tweens::moveLocal(*f, targetPos, d)).appendCallback([ref] {
        if (Object* o = ref.get()) o->setActive(false);
    });
    return d;
}

Routine StepControl::PlayerTips() {
    for (;;) {
        Object* tool = current();
        if (!tool) co_return;
        // Both local positions are used as the finger's own, so the tool, the bowl and the finger
        // need parents with the same local frame.
        float d = MoveFingerToShowHowToDo(tool->transform().localPosition(), transform().localPosition());
        co_await wait(d);
        // This pause also keeps the endless loop from spinning when there is no finger and d is 0.
        co_await wait(2.0);
    }
}

Routine StepControl::PlayerTipsInBowl() {
    const Vec3 left{-100, -130, 0}, right{100, -130, 0};
    for (;;) {
        co_await wait(MoveFingerToShowHowToDo(left, right));
        co_await wait(MoveFingerToShowHowToDo(right, left));
        co_await wait(MoveFingerToShowHowToDo(left, right));
        co_await wait(MoveFingerToShowHowToDo(right, left));
        co_await wait(2.0);
    }
}

ENG_COMPONENT(StepControl) {
    t.inherit<cooking::StepController>();
    // These names match the strings given to invoke above; rename them together.
    t.op("StartNextEgg", &StepControl::StartNextEgg);
    t.op("StartSalt", &StepControl::StartSalt);
    t.op("StartNextSpoon", &StepControl::StartNextSpoon);
}

}  // namespace game::wings
