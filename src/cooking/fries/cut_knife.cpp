/*
 * Runs the knife through waiting, dragging and chopping. A press counts only while the knife isn't
 * waiting; the drag then moves it until it touches a line, which starts a one-second stroke during
 * which it waits again. The stroke's last callback puts the knife back at rest and raises the
 * potato's line count, and the potato decides when to arm it for the next cut.
 */
#include "cooking/fries/cut_knife.hpp"

#include "cooking/fries/cut_potato.hpp"
#include "engine/core/object_tweens.hpp"
#include "engine/core/registry.hpp"
#include "engine/physics/physics.hpp"

namespace game::fries {

using namespace eng;

void CutKnife::setIsWait(bool v) {
    isWait_ = v;
    if (v)
        seq.kill();
    else
        DoAnimation();
}

void CutKnife::Start() {
    knifeParent = object().parent();
    oldPos = transform().position();
}

void CutKnife::OnDestroy() {
    seq.kill();
    cutSeq.kill();
}

CutPotato* CutKnife::potato() const {
    Object* o = nowPotato.get();
    return o ? o->getComponent<CutPotato>() : nullptr;
}

void CutKnife::DoAnimation() {
    cooking::doAnimation(seq, object());
}

void CutKnife::OnButtonDown() {
    if (!grip_.down(!isWait_ && cooking::held())) return;
    ++point_count;
    transform().setLocalScale({1, 1, 1});
    seq.kill();
    cooking::sfx("button_down");
}

void CutKnife::OnButtonStay() {
    if (isWait_ || !cooking::held() || point_count <= 0) return;
    if (CutPotato* p = potato()) p->StopPlayerTip("PlayerTips");
    grip_.follow(object());
}

void CutKnife::OnButtonUp() {
    if (cooking::held()) return;
    // Ended even when a cut has already begun during this press; the return below then leaves it
    // to the stroke to bring the knife home.
    grip_.up();
    if (isWait_) return;
    point_count = 0;
    DoAnimation();
    transform().setPosition(oldPos);
    cooking::sfx("button_up");
    if (CutPotato* p = potato()) p->RestartPlayerTips();
}

void CutKnife::OnTriggerEnter(Object& other) {
    if (!cooking::held() || cooking::namePrefix(other.name) != "line") return;
    CutAnimation();
    other.setActive(false);
}

void CutKnife::CutAnimation() {
    grip_.settle();
    CutPotato* p = potato();
    // The chop is under way: no guidance until the next line shows.
    if (p) p->StopPlayerTip("PlayerTips");
    if (p)
        if (Object* piece = p->GetNowKnifeParent()) object().setParent(piece);
    transform().setLocalPosition({50, 0, 0});
    // Stops OnButtonStay from following the pointer, which would otherwise pull the knife out of
    // its stroke while the button is still down.
    setIsWait(true);

    Ref<CutKnife> self(this);
    cutSeq.kill();
    cutSeq = tw::sequence();
    // Up from 0 to 0.5 s, then down and turning together until 1 s, when the callback runs.
    cutSeq.append(tweens::moveBy(object(), {0, 5, 0}, 0.5f))
        .append(tweens::moveBy(object(), {0, -16, 0}, 0.5f))
        .insert(0.5f, tweens::rotate(object(), {0, 0, 120}, 0.5f))
        .appendCallback([self] {
            CutKnife* k = self.get();
            if (!k) return;
            k->point_count = 0;
            cooking::sfx("cut");
            k->transform().setPosition(k->oldPos);
            k->transform().setEulerAngles({0, 0, 90});
            k->object().setParent(k->knifeParent.get());
            // Comes last because the potato may arm the knife at once, as it does after cuts 4 and
            // 5, and the knife has to be home by then.
            if (CutPotato* cut = k->potato()) cut->setLineCount(cut->line_count() + 1);
        });
}

ENG_COMPONENT(CutKnife) {
    t.op("DoAnimation", &CutKnife::DoAnimation);
    t.op("CutAnimation", &CutKnife::CutAnimation);
    t.op("OnButtonDown", &CutKnife::OnButtonDown);
    t.op("OnButtonStay", &CutKnife::OnButtonStay);
    t.op("OnButtonUp", &CutKnife::OnButtonUp);
}

}  // namespace game::fries
