/*
 * Runs the oil bottle from being armed to being empty. setLockKey(true) starts a looping hop; a
 * press freezes it and lets the drag move the bottle, and a release away from the pan puts the
 * bottle back at oldPos with a fresh loop. Touching the pan clears lockKey_, which shuts out
 * further drags, and hands the bottle to the timeline in pour(). That timeline ends by raising the
 * count of the HotdogStep, so the scene moves on only after the oil is in.
 */
#include "cooking/hotdog/oil_bottle.hpp"

#include "cooking/hotdog/hotdog_step.hpp"
#include "engine/core/object_tweens.hpp"
#include "engine/core/registry.hpp"
#include "engine/ui/particles.hpp"

namespace game::hotdog {

using namespace eng;

// World position, taken once. A failed drag and the flight home both end here.
void OilBottle::Start() { oldPos = transform().position(); }

void OilBottle::OnDestroy() {
    seq.kill();
    pour_.kill();
    // This tween scales the oil in the pan, not the bottle, so it needs its own kill.
    grow_.kill();
    turnBack_.kill();
    flyHome_.kill();
}

// Disarming stops the loop wherever it happens to be and resets no pose; pour() puts the hop and
// the scale back itself.
void OilBottle::setLockKey(bool v) {
    lockKey_ = v;
    if (v)
        startAnimation();
    else
        seq.kill();
}

void OilBottle::startAnimation() {
    // The hop moves by relative steps, so two loops running together would add up. One pass lasts
    // 2 s: child 1 hops until 0.4, the whole bottle squashes until 1.0, then it rests for 1 s.
    seq.kill();
    seq = tw::sequence();
    if (Object* hop = object().child(1))
        seq.insert(0, tweens::moveLocalBy(*hop, {0, 50, 0}, 0.2f).setEase(tw::Ease::OutCubic))
            .insert(0.2f, tweens::moveLocalBy(*hop, {0, -50, 0}, 0.2f).setEase(tw::Ease::InCubic));
    seq.insert(0.4f, tweens::scale(object(), {0.8f, 1.2f, 1}, 0.2f))
        .insert(0.6f, tweens::scale(object(), {1.2f, 0.8f, 1}, 0.2f))
        .insert(0.8f, tweens::scale(object(), {1, 1, 1}, 0.2f))
        .appendInterval(1.0f)
        .setLoops(-1, tw::LoopType::Restart);  // back to rest every pass, whatever the default
}

void OilBottle::OnButtonDown() {
    if (!grip_.down(lockKey_)) return;
    transform().setLocalScale({1, 1, 1});
    transform().setEulerAngles({0, 0, 0});
    // Frozen, not killed: startAnimation() replaces this sequence after a release.
    seq.setTimeScale(0);
    cooking::setActive(object().child(0), false);
    cooking::sfx("button_down");
    if (HotdogStep* s = steps.get()) s->StopPlayerTip("PlayerTips");
}

void OilBottle::OnButtonStay() {
    if (!lockKey_ || !grip_.taken()) return;
    grip_.follow(object());
}

void OilBottle::OnButtonUp() {
    // The grip is let go before the lock is tested, so a press that ended on the pan is cleared
    // too.
    bool took = grip_.up();
    if (!lockKey_ || !took) return;
    // From its beginning: the hop starts again from the rest.
    if (Object* hop = object().child(1)) hop->transform().setLocalPosition({0, 0, 0});
    transform().setLocalScale({1, 1, 1});
    startAnimation();
    transform().setPosition(oldPos);
    cooking::setActive(object().child(0), true);
    cooking::sfx("button_up");
    if (HotdogStep* s = steps.get()) {
        // Stopped before it is started again, so that only one hint routine runs.
        s->stopRoutine("PlayerTips");
        s->startRoutine("PlayerTips", s->PlayerTips());
    }
}

void OilBottle::OnTriggerEnter(Object& other) {
    // The lock is cleared on the first contact, so touching the pan again cannot start a second
    // pour.
    if (other.name != "pan" || !lockKey_) return;
    setLockKey(false);
    grip_.settle();
    if (HotdogStep* s = steps.get()) s->StopPlayerTip("PlayerTips");
    pour();
}

void OilBottle::pour() {
    if (Object* hop = object().child(1)) hop->transform().setLocalPosition({0, 0, 0});
    cooking::setActive(object().child(0), false);
    transform().setLocalScale({1, 1, 1});

    // The callbacks run up to 5 s later, so each one looks the bottle up again and gives up if it
    // is gone.
    Ref<OilBottle> self(this);
    pour_.kill();
    pour_ = tw::sequence();
    // Fly until 0.5, tip until 1.0, pour until 4.0, back home by 4.5, report at 5.0. With the
    // default pourOffset, an oil spot at (100, 200) puts the bottle at (114, 237).
    pour_.insert(0, tweens::move(object(), cooking::worldOf(oil_in_pan) + pourOffset, 0.5f))
        .insert(0.5f, tweens::rotate(object(), {0, 0, 125}, 0.5f))
        .insertCallback(1.0f,
                        [self] {
                            OilBottle* me = self.get();
                            if (!me) return;
                            cooking::longClip("oil_pouring", true);
                            if (Object* p = me->oilParticle.get()) {
                                p->setActive(true);
                                for (auto* ps : p->getComponentsInChildren<ParticleSystem>()) ps->Play();
                            }
                            if (Object* oil = me->oil_in_pan.get()) {
                                oil->setActive(true);
                                oil->transform().setLocalScale({0, 0, 0});
                                // Started at 1.0 and 3 s long, the growth ends just as the pouring
                                // sound stops at 4.0.
                                me->grow_ = tweens::scale(*oil, {1, 1, 1}, 3.0f);
                            }
                        })
        .insertCallback(4.0f,
                        [self] {
                            OilBottle* me = self.get();
                            if (!me) return;
                            cooking::stopLongClip("oil_pouring");
                            // These two run outside pour_, so killing pour_ does not stop them;
                            // OnDestroy() kills them by their own handles.
                            me->turnBack_ = tweens::rotate(me->object(), {0, 0, 0}, 0.5f);
                            me->flyHome_ = tweens::move(me->object(), me->oldPos, 0.5f);
                        })
        .insertCallback(5.0f, [self] {
            OilBottle* me = self.get();
            if (!me) return;
            cooking::setActive(me->object().child(0), true);
            if (HotdogStep* s = me->steps.get()) s->setCount(s->count() + 1);
        });
}

ENG_COMPONENT(OilBottle) {
    t.field("steps", &OilBottle::steps);
    t.field("oil_in_pan", &OilBottle::oil_in_pan);
    t.field("oilParticle", &OilBottle::oilParticle);
    t.field("pourOffset", &OilBottle::pourOffset);
    t.op("OnButtonDown", &OilBottle::OnButtonDown);
    t.op("OnButtonStay", &OilBottle::OnButtonStay);
    t.op("OnButtonUp", &OilBottle::OnButtonUp);
}

}  // namespace game::hotdog
