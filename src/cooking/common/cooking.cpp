/*
 * Gives the cooking scenes their shared gestures, dragging and sound cues. A guidance loop reads
 * its two end points and hands them to moveFinger, which clamps both to the view and starts one
 * tween; the loop then sleeps until that gesture and a pause are over. A drag goes through Grip:
 * down records whether the press counts, follow lifts the item onto a higher canvas, and settle or
 * up puts the canvas back. The finger and its tween belong to the caller and are passed by
 * reference, so they have to outlive the routine using them.
 */
#include "cooking/common/cooking.hpp"

#include <algorithm>

#include "engine/core/object_tweens.hpp"
#include "engine/core/registry.hpp"
#include "engine/physics/physics.hpp"
#include "engine/ui/input.hpp"
#include "engine/ui/particles.hpp"
#include "engine/ui/ui.hpp"
#include "shell/audio_manager.hpp"

namespace game::cooking {

using namespace eng;

Vec3 keepFingerOnScreen(Object& finger, Vec3 p) {
    auto* rt = finger.getComponent<RectTransform>();
    const Camera* cam = Camera::main();
    if (!rt || !cam) return p;
    // A finger that has never shown has not taken its picture's size yet.
    auto* img = finger.getComponent<Image>();
    if (img && img->sprite && rt->sizeDelta == Vec2{0, 0} && rt->anchorMin == rt->anchorMax)
        rt->sizeDelta = {img->sprite.width(), img->sprite.height()};
    // Measured at its full size: a hand that pops in (FingerControl) starts small and overshoots
    // its size by up to a tenth.
    Transform& t = finger.transform();
    Vec3 scale = t.localScale();
    // Raises each scale to at least 1 in size but keeps its sign, so a mirrored hand at -0.3 is
    // measured at -1 and stays mirrored.
    auto full = [](float v) { return v < 0 ? std::min(v, -1.0f) : std::max(v, 1.0f); };
    t.setLocalScale({full(scale.x), full(scale.y), scale.z});
    Vec3 corners[4];
    rt->worldCorners(corners);
    t.setLocalScale(scale);
    Vec3 at = t.position();
    // Starting at zero makes the extents include the pointing position itself, so x0 <= 0 <= x1
    // even when the picture lies wholly to one side.
    float x0 = 0, x1 = 0, y0 = 0, y1 = 0;
    for (auto& c : corners) {
        x0 = std::min(x0, c.x - at.x), x1 = std::max(x1, c.x - at.x);
        y0 = std::min(y0, c.y - at.y), y1 = std::max(y1, c.y - at.y);
    }
    constexpr float kOvershoot = 1.1f;
    x0 *= kOvershoot, x1 *= kOvershoot, y0 *= kOvershoot, y1 *= kOvershoot;
    Vec3 eye = cam->position();
    // With the eye at 0, hw = 6, x0 = -1 and x1 = 2, x may run from -5 to 4, so a request for 5.5
    // becomes 4. The size tests also keep the lower bound of each clamp from passing the upper
    // one, which std::clamp requires.
    float hw = cam->viewWidth() / 2, hh = cam->viewHeight() / 2;
    // A hand larger than the screen keeps its tip where it was asked.
    if (x1 - x0 <= 2 * hw) p.x = std::clamp(p.x, eye.x - hw - x0, eye.x + hw - x1);
    if (y1 - y0 <= 2 * hh) p.y = std::clamp(p.y, eye.y - hh - y0, eye.y + hh - y1);
    return p;
}

float moveFinger(Ref<Object>& finger, tw::Tween& tween, Vec3 from, Vec3 to, float speed) {
    // Must come before the finger is shown: the old tween's kill callback hides the finger and
    // would undo setActive(true).
    tween.kill();
    Object* f = finger.get();
    if (!f) return 0;
    from = keepFingerOnScreen(*f, from);
    to = keepFingerOnScreen(*f, to);
    f->transform().setPosition(from);
    f->setActive(true);
    float d = Vec3::distance(from, to) / speed;
    Ref<Object> ref(f);
    tween = tweens::move(*f, to, d).setSnapping(false).setAutoKill(true).onKill([ref] {
        if (Object* o = ref.get()) o->setActive(false);
    });
    return d;
}

Routine playerTips(Ref<Object>& finger, tw::Tween& tween, std::function<Vec3()> origin,
                   std::function<Vec3()> target, float speed) {
    for (;;) {
        float d = moveFinger(finger, tween, origin(), target(), speed);
        co_await wait(d);
        co_await wait(2.0);
    }
}

Routine fingerStay(Ref<Object>& finger, Vec3 pos) {
    for (;;) {
        Object* o = finger.get();
        if (!o) co_return;
        o->transform().setPosition(keepFingerOnScreen(*o, pos));
        o->setActive(true);
        co_await wait(0.4);
        o->setActive(false);
        co_await wait(0.2);
        o->setActive(true);
        co_await wait(0.4);
        o->setActive(false);
        co_await wait(2.0);
    }
}

Vec3 worldOf(const Ref<Object>& o) {
    Object* p = o.get();
    return p ? p->transform().position() : Vec3{};
}

void doAnimation(tw::Sequence& seq, Object& tool) {
    seq.kill();
    seq = tw::sequence();
    seq.append(tweens::scale(tool, {0.9f, 1.1f, 1}, 0.2f))
        .append(tweens::scale(tool, {1.05f, 0.95f, 1}, 0.2f).setEase(tw::Ease::OutBounce))
        .appendInterval(2.0f)
        // Restart, whatever the process-wide default: each pass must begin from the rest pose,
        // or the squash drifts a little further every time.
        .setLoops(-1, tw::LoopType::Restart);
}

Vec3 pointerWorld() {
    Vec2 m = input::mousePosition();
    return Camera::main()->screenToWorld({m.x, m.y, 100});
}

void followPointer(Object& o) {
    Vec3 to = pointerWorld();
    // An item with a physics body moves the body, standing still at the point.
    if (auto* body = o.getComponent<Rigidbody2D>()) {
        body->setPosition({to.x, to.y});
        body->setVelocity({0, 0});
    } else {
        o.transform().setPosition(to);
    }
}
bool held() { return input::mouseButton(0); }

void Grip::follow(Object& item) {
    followPointer(item);
    // Already lifted: the canvas state was saved on the first frame of this drag.
    if (lifted_.get() == &item) return;
    // Another item still lifted is put back first, since there is room for only one saved canvas
    // state.
    settle();
    auto* c = item.getComponent<Canvas>();
    hadCanvas_ = c != nullptr;
    if (!c) c = item.addComponent<Canvas>();
    wasEnabled_ = c->enabled();
    wasOverriding_ = c->overrideSorting;
    oldOrder_ = c->sortingOrder;
    c->overrideSorting = true;
    c->sortingOrder = kDraggedOrder;
    c->setEnabled(true);
    lifted_ = Ref<Object>(&item);
}

bool Grip::up() {
    if (taken_) physics::touchNow();
    settle();
    // Read only after the contacts have run, since a handler called from them may have ended this
    // press already.
    bool was = taken_;
    taken_ = false;
    return was;
}

void Grip::settle() {
    Object* o = lifted_.get();
    lifted_ = {};
    auto* c = o ? o->getComponent<Canvas>() : nullptr;
    if (!c) return;
    c->overrideSorting = wasOverriding_;
    c->sortingOrder = oldOrder_;
    // A canvas that follow added is left on the item but switched off; the next lift finds it
    // there with wasEnabled_ false, and so it ends up off again.
    c->setEnabled(hadCanvas_ && wasEnabled_);
}

void sfx(const std::string& clip) {
    if (AudioManager::instance) AudioManager::instance->PlayShortClip(clip);
}
void longClip(const std::string& clip, bool loop) {
    if (AudioManager::instance) AudioManager::instance->PlayLongClip(clip, loop);
}
void stopLongClip(const std::string& clip) {
    if (AudioManager::instance) AudioManager::instance->StopLongClip(clip);
}

// With no "_" find returns npos and substr gives the whole name.
std::string namePrefix(const std::string& name) { return name.substr(0, name.find('_')); }

void StepController::AllDone() {
    sfx("success");
    if (Object* p = SuccessParticle.get()) {
        p->setActive(true);
        for (auto* ps : p->getComponentsInChildren<ParticleSystem>()) ps->Play();
    }
    invoke("ShowNextSceneBtn", 2.0);
}

void StepController::ShowNextSceneBtn() {
    if (Object* b = NextSceneBtn.get()) b->setActive(true);
}

Routine StepController::PlayerTips() {
    return playerTips(finger, tween, [this] { return worldOf(origin); }, [this] { return worldOf(target); });
}

void StepController::StopPlayerTip(std::string tipName) {
    // The loop stops first so it cannot start another gesture; the kill then hides the finger
    // through moveFinger's callback.
    stopRoutine(tipName);
    tween.kill();
}

ENG_COMPONENT(StepController) {
    t.field("stepObjs", &StepController::stepObjs);
    t.field("NextSceneBtn", &StepController::NextSceneBtn);
    t.field("SuccessParticle", &StepController::SuccessParticle);
    t.field("finger", &StepController::finger);
    t.field("origin", &StepController::origin);
    t.field("target", &StepController::target);
    t.op("AllDone", &StepController::AllDone);
    t.op("ShowNextSceneBtn", &StepController::ShowNextSceneBtn);
    t.op("StopPlayerTip", &StepController::StopPlayerTip);
}

}  // namespace game::cooking
