/*
 * Takes one bun through the filling scene: dragged to the cloth it opens, then it accepts a
 * sausage and flies to its place on the plate. setState runs the entry actions of each stage,
 * while the trigger contacts move the bun from outTable to inTable and on to done. Opening a bun
 * also arms one sausage, and only a contact matching that one fills it. The controller's count
 * rises when the bun lands, not when it is filled.
 */
#include "cooking/hotdog/hotdog_bun.hpp"

#include <charconv>

#include "cooking/hotdog/hotdog_cooked_sausage.hpp"
#include "cooking/hotdog/hotdog_mix_step.hpp"
#include "engine/core/log.hpp"
#include "engine/core/object_tweens.hpp"
#include "engine/core/registry.hpp"
#include "engine/physics/physics.hpp"

namespace game::hotdog {

using namespace eng;
using cooking::setActive;
using cooking::sfx;

void HotdogBun::Start() {
    oldPos = transform().position();
}

void HotdogBun::OnDestroy() {
    seq.kill();
    tween.kill();
}

void HotdogBun::setState(int v) {
    state_ = v;
    switch (v) {
        case outTable:
            mixAttention(seq, object());
            // Set before the hint restarts, because PlayerTips reads its target from here.
            nowPointObj = rag;
            restartTips();
            break;
        case inTable: {
            if (auto* box = object().getComponent<BoxCollider2D>()) {
                // A wider target for the sausage.
                box->setOffset({0, 50});
                box->setSize({300, 120});
            }
            seq.kill();
            sfx("bun_place_2");
            transform().setPosition(cooking::worldOf(rag));
            setActive(object().child(0), false);
            setActive(object().child(1), false);
            // The closed look, children 0 and 1, has just been hidden; the open halves, 2 and 3,
            // grow from nothing in its place.
            for (size_t i : {2u, 3u})
                if (Object* part = object().child(i)) {
                    part->setActive(true);
                    part->transform().setLocalScale({0, 0, 0});
                    tweens::scale(*part, {1, 1, 1}, 0.3f);
                }
            armSausage();
            startRoutine("PlayerTipsSausage", PlayerTipsSausage());
            break;
        }
        case done:
            fill();
            break;
        default:
            break;
    }
}

// Arms a single sausage, the last child still waiting. The index is unsigned, so the test lowers
// it before use: three children give 2, 1, 0 and an empty holder gives no round. With none
// waiting, nowSausage stays as it was.
void HotdogBun::armSausage() {
    Object* holder = sausages.get();
    if (!holder) return;
    for (size_t i = holder->childCount(); i-- > 0;) {
        auto* s = holder->child(i)->getComponent<HotdogCookedSausage>();
        if (s && s->isWait()) {
            s->setIsWait(false);
            nowSausage = &s->object();
            return;
        }
    }
}

// Reads the place from the digits after the first underscore of the object's name: "bun_2" gives 2
// and an offset of (2, 7), place 0 gives (-6, -5). "hot_bun_2" fails, as "bun_2" does not begin
// with a number, and falls back to 0 with a log line.
Vec3 HotdogBun::platePlace() const {
    const std::string& name = object().name;
    size_t us = name.find('_');
    int n = 0;
    const char* first = us == std::string::npos ? nullptr : name.data() + us + 1;
    const char* last = name.data() + name.size();
    if (!first || std::from_chars(first, last, n).ec != std::errc{}) {
        log::write("HotdogBun " + name + ": no place number after \"_\"; it lands at place 0");
        n = 0;
    }
    return cooking::worldOf(plate) +
           Vec3{static_cast<float>(4 * n - 6), static_cast<float>(6 * n - 5), 0};
}

void HotdogBun::fill() {
    // Without its collider the filled bun sets off no more contacts on its way to the plate.
    if (auto* box = object().getComponent<BoxCollider2D>()) Object::destroy(box);
    if (Object* front = object().child(3)) setActive(front->child(0), true);
    stopRoutine("PlayerTipsSausage");
    tween.kill();
    // The bun may be destroyed during the flight, so the callback holds a Ref. Counting here keeps
    // the next step from starting before the landing.
    Ref<HotdogBun> self(this);
    tweens::move(object(), platePlace(), 0.5f).onComplete([self] {
        HotdogBun* b = self.get();
        if (!b) return;
        if (HotdogMixStep* s = b->steps.get()) s->setCount(s->count() + 1);
    });
    tweens::scale(object(), {0.5f, 0.5f, 1}, 0.5f);
}

// ------------------------------------------------------------------------------ the dragging

void HotdogBun::OnButtonDown() {
    if (!grip_.down(state_ == outTable)) return;
    transform().setLocalScale({1, 1, 1});
    // Paused, not killed, so that a drop away from the cloth can restart the same sequence;
    // reaching the cloth kills it.
    seq.setTimeScale(0);
    setActive(object().child(0), false);
    tween.kill();
    setActive(finger.get(), false);
    stopRoutine("PlayerTips");
    sfx("button_down");
    // Carried above the rest of the scene, with the other dragged items.
    HotdogMixStep* s = steps.get();
    home_.lift(object(), s ? &s->object() : nullptr);
}

void HotdogBun::OnButtonStay() {
    if (!grip_.taken() || state_ != outTable) return;
    grip_.follow(object());
}

void HotdogBun::OnButtonUp() {
    // The order matters: while held() is true the grip is not released, and otherwise it is
    // released even if the bun has already left outTable.
    if (cooking::held() || !grip_.up() || state_ != outTable) return;
    seq.setTimeScale(1);
    seq.restart();
    home_.restore(object());
    // Comes after restore, so oldPos has the last word on where the bun ends up.
    transform().setPosition(oldPos);
    setActive(object().child(0), true);
    sfx("button_up");
    restartTips();
}

void HotdogBun::OnTriggerEnter(Object& other) {
    // Only a bun still on its way opens: a contact with the cloth that begins again (the wider
    // collider) must not arm a second sausage.
    if (other.name == "rag") {
        if (state_ == outTable) setState(inTable);
        return;
    }
    Object* armed = nowSausage.get();
    // Matched by name against the armed sausage, and only while the bun lies open. The first match
    // moves the state to done, so a second sausage is ignored.
    if (armed && state_ == inTable && other.name == armed->name) {
        Object::destroy(&other);
        setState(done);
    }
}

// ------------------------------------------------------------------------------------- finger

void HotdogBun::restartTips() {
    // Stopped first so that repeated calls, on arming and after each drop, leave a single hint
    // loop.
    stopRoutine("PlayerTips");
    startRoutine("PlayerTips", PlayerTips());
}

Routine HotdogBun::PlayerTips() {
    // The ends are passed as functions, so the hint can read the current positions instead of
    // those at its start.
    return cooking::playerTips(
        finger, tween, [this] { return transform().position(); },
        [this] { return cooking::worldOf(nowPointObj); });
}

Routine HotdogBun::PlayerTipsSausage() {
    for (;;) {
        if (Object* s = nowSausage.get()) {
            float d = MoveFingerToShowHowToDo(s->transform().position(), transform().position());
            co_await eng::wait(d);
        }
        // Outside the test, so the loop still pauses when no sausage is left to point at.
        co_await eng::wait(2.0);
    }
}

float HotdogBun::MoveFingerToShowHowToDo(Vec3 originPos, Vec3 targetPos) {
    return cooking::moveFinger(finger, tween, originPos, targetPos);
}

ENG_COMPONENT(HotdogBun) {
    t.field("steps", &HotdogBun::steps);
    t.field("sausages", &HotdogBun::sausages);
    t.field("rag", &HotdogBun::rag);
    t.field("plate", &HotdogBun::plate);
    t.field("finger", &HotdogBun::finger);
    t.op("OnButtonDown", &HotdogBun::OnButtonDown);
    t.op("OnButtonStay", &HotdogBun::OnButtonStay);
    t.op("OnButtonUp", &HotdogBun::OnButtonUp);
}

}  // namespace game::hotdog
