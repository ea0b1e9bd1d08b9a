/*
 * Drives the tongs through three trips from the oil to the plate. setState(shouldDo) starts the
 * wiggle and the hint; a press freezes the wiggle and Update() drags the tongs. Touching a wing
 * hangs it from wingPos and sets isUsing_, and touching the plate then marks the wing done and
 * raises the count. Letting go anywhere else returns the wing to its slot. At kWings, setCount()
 * sends the tongs home and reports a single step to WingOilStep.
 */
#include "cooking/wings/clamp_control.hpp"

#include "cooking/wings/egg.hpp"
#include "cooking/wings/wing_oil.hpp"
#include "cooking/wings/wing_oil_step.hpp"
#include "engine/core/object.hpp"
#include "engine/core/object_tweens.hpp"
#include "engine/core/registry.hpp"
#include "engine/ui/ui.hpp"

namespace game::wings {

using namespace eng;
using namespace game::cooking;

namespace {
WingOil* wingOf(const Ref<Object>& o) {
    Object* p = o.get();
    return p ? p->getComponent<WingOil>() : nullptr;
}
}  // namespace

WingOilStep* ClampControl::controller() const {
    Object* s = steps.get();
    return s ? s->getComponent<WingOilStep>() : nullptr;
}

void ClampControl::Start() { oldPos = transform().localPosition(); }

// The pose at home: tilted and smaller than when held. The wiggle ends each pass at the same
// scale, so a release does not make it jump.
void ClampControl::rest() {
    transform().setLocalEulerAngles({0, 0, kRestAngle});
    transform().setLocalScale({kRestScale, kRestScale, 1});
}

void ClampControl::setState(int v) {
    state_ = v;
    if (v == shouldDo) {
        seq.kill();
        seq = tw::sequence();
        Ref<ClampControl> self(this);
        // The squash keeps to the rest scale: 0.7 * 0.8 = 0.56 and 0.7 * 1.2 = 0.84.
        seq.insert(0, tweens::moveLocalBy(object(), {0, 50, 0}, 0.2f).setEase(tw::Ease::OutCubic))
            .insert(0.2f, tweens::moveLocalBy(object(), {0, -50, 0}, 0.2f).setEase(tw::Ease::InCubic))
            .append(tweens::scale(object(), {0.56f, 0.84f, 1}, 0.2f))
            .append(tweens::scale(object(), {0.84f, 0.56f, 1}, 0.2f))
            .append(tweens::scale(object(), {kRestScale, kRestScale, 1}, 0.2f))
            .appendInterval(1.0f)
            .insertCallback(0, [self] {
                // Runs at the start of each pass. keyPlayerTips stops a second hint from starting
                // while one is running, and brings the hint back after a release has restarted the
                // wiggle.
                ClampControl* c = self.get();
                if (c && !c->keyPlayerTips) c->startRoutine("PlayerTips", c->PlayerTips());
            })
            .setLoops(-1);
        // Besides clearing the count, this finds the first wing for the hint to point at.
        setCount(0);
    } else if (v == done) {
        seq.kill();
    }
}

void ClampControl::setCount(int v) {
    count_ = v;
    if (v == kWings) {
        grip_.up();  // a child still holding on no longer drags them
        seq.kill();
        rest();
        transform().setLocalPosition(oldPos);
        setActive(object().child(0), true);
        sfx("button_up");
        // Done for good: the handle takes no more touches.
        if (object().childCount() > 0) {
            Object* handle = object().child(object().childCount() - 1);
            if (auto* img = handle->getComponent<Image>()) img->raycastTarget = false;
            if (auto* binding = handle->getComponent<EventTrigger>()) Object::destroy(binding);
        }
        // All three wings together count as one step.
        if (WingOilStep* s = controller()) s->setCount(s->count() + 1);
    }
    // Looks for the next wing still in the oil. When none is left, nowPointObj keeps its last
    // value.
    if (Object* w = wings.get())
        for (size_t i = 0; i < w->childCount(); ++i) {
            auto* wing = w->child(i)->getComponent<WingOil>();
            if (wing && wing->state() == WingOil::fried_in_oil) {
                nowPointObj = Ref<Object>(w->child(i));
                break;
            }
        }
}

void ClampControl::setIsUsing(bool v) {
    isUsing_ = v;
    if (v) {
        startRoutine("PlayerTipsPlate", PlayerTipsPlate());
    } else {
        stopRoutine("PlayerTips");
        // Cleared together with stopping the routine; if it stayed true, the wiggle would not
        // start the hint again.
        keyPlayerTips = false;
        setActive(finger.get(), false);
        stopRoutine("PlayerTipsPlate");
    }
}

void ClampControl::OnClick() {
    if (!grip_.down(state_ == shouldDo)) return;
    transform().setLocalScale({1, 1, 1});
    transform().setLocalEulerAngles({0, 0, 0});
    seq.setTimeScale(0);
    setActive(object().child(0), false);
    tween.kill();
    setActive(finger.get(), false);
    stopRoutine("PlayerTips");
    keyPlayerTips = false;
    sfx("button_down");
}

void ClampControl::Update() {
    if (grip_.taken() && state_ != wait && state_ != done) grip_.follow(object());
}

void ClampControl::OnButtonUp() {
    // The order matters: while held() is true, grip_.up() is not called and the drag goes on.
    if (held() || !grip_.up() || state_ != shouldDo) return;
    rest();
    seq.setTimeScale(1);
    seq.restart();
    // Set after the restart, so that home is the last position written.
    transform().setLocalPosition(oldPos);
    setActive(object().child(0), true);
    sfx("button_up");
    if (!isUsing_) return;
    setIsUsing(false);
    // Not over the plate: the wing goes back into its slot in the oil.
    Object* w = nowWing.get();
    WingOil* wing = wingOf(nowWing);
    if (!w || !wing) return;
    w->setParent(wings.get());
    // inOilPos is a world position. The angles and scale below are local, so they must be set
    // after the wing has its old parent back.
    w->transform().setPosition(wing->inOilPos);
    w->transform().setLocalEulerAngles({0, 0, 0});
    w->transform().setLocalScale({0.7f, 0.7f, 1});
    // The frying animation goes on from where the pick froze it.
    wing->wingOil.setTimeScale(1);
    if (Object* o = wing->overlay()) showSprite(o, wing->wing_in_fried);
}

void ClampControl::OnTriggerEnter(Object& other) {
    // isUsing_ lets the tongs carry one wing at a time; others touched on the way are ignored.
    if (namePrefix(other.name) == "Wing" && !isUsing_) {
        WingOil* wing = other.getComponent<WingOil>();
        sfx("tong");
        setIsUsing(true);
        Object* grip = wingPos.get();
        if (grip) other.transform().setPosition(grip->transform().position());
        other.setParent(grip);
        nowWing = Ref<Object>(&other);
        if (wing) {
            wing->wingOil.setTimeScale(0);
            if (Object* o = wing->overlay()) showSprite(o, wing->wing_out_fried);
        }
    }
    if (other.name == "plate" && isUsing_) {
        Object* w = nowWing.get();
        if (w) w->setParent(wings.get());
        // Must come before setCount(): the wing is again a child of wings, and the search there
        // would otherwise find it still frying.
        if (WingOil* wing = wingOf(nowWing)) wing->setState(WingOil::done);
        setCount(count_ + 1);
        // The wiggle is still frozen if the tongs are held, so the hint for the next wing waits
        // for the release.
        setIsUsing(false);
    }
}

// The returned time paces the two hint loops below.
float ClampControl::MoveFingerToShowHowToDo(Vec3 originPos, Vec3 targetPos) {
    return moveFinger(finger, tween, originPos, targetPos);
}

Routine ClampControl::PlayerTips() {
    keyPlayerTips = true;
    co_await eng::wait(2.0);
    for (;;) {
        float d = MoveFingerToShowHowToDo(transform().position(), worldOf(nowPointObj));
        // With d = 1.5 a round takes 3 + 2 = 5 s, against 3.5 s in the plate hint. Both loops run
        // until stopRoutine() ends them.
        co_await eng::wait(2 * d);
        co_await eng::wait(2.0);
    }
}

Routine ClampControl::PlayerTipsPlate() {
    for (;;) {
        float d = MoveFingerToShowHowToDo(worldOf(nowPointObj), worldOf(plate));
        co_await eng::wait(d);
        co_await eng::wait(2.0);
    }
}

ENG_COMPONENT(ClampControl) {
    t.field("steps", &ClampControl::steps);
    t.field("wings", &ClampControl::wings);
    t.field("wingPos", &ClampControl::wingPos);
    t.field("plate", &ClampControl::plate);
    t.field("finger", &ClampControl::finger);
    t.op("OnClick", &ClampControl::OnClick);
    t.op("OnButtonUp", &ClampControl::OnButtonUp);
}

}  // namespace game::wings
