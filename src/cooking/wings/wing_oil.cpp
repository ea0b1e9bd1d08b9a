/*
 * Takes one wing through the frying scene as a small state machine. A drag moves it while
 * takesPointer() allows, and contact with the object named "machine" puts it into in_oil and
 * raises the controller's count. When three are in, WingOilStep moves the wings on to
 * fried_in_oil. setState does the entry work of a state, so change states through it rather than
 * by writing state_. Start has to record oldPos first, because a release outside the oil and the
 * done state both put the wing back there.
 */
#include "cooking/wings/wing_oil.hpp"

#include <cstdlib>

#include "cooking/wings/egg.hpp"
#include "cooking/wings/wing_oil_step.hpp"
#include "engine/core/object.hpp"
#include "engine/core/object_tweens.hpp"
#include "engine/core/random.hpp"
#include "engine/core/registry.hpp"
#include "engine/physics/physics.hpp"
#include "engine/render/renderer.hpp"
#include "engine/ui/ui.hpp"
#include "engine/ui/ui_tweens.hpp"
#include "shell/widgets.hpp"

namespace game::wings {

using namespace eng;
using namespace game::cooking;

namespace {
// A wing in the oil is drawn smaller.
constexpr Vec3 kInOil{0.75f, 0.75f, 1};

// The number after the first "_" of a name ("Wing_2" → 2); 0 when there is none.
int slotOf(const std::string& name) {
    size_t u = name.find('_');
    // atoi gives 0 for text that is not a number, so such a name shares slot 0 with a name that
    // has no underscore.
    return u == std::string::npos ? 0 : std::atoi(name.c_str() + u + 1);
}
}  // namespace

tw::Sequence bubbleInOil(Object& o) {
    // The relative moves cancel out, +5 with -5 and +3 with -3, so endless loops do not drift. The
    // sways may overlap: inserted at 0.2 s and 0.5 s, both run from 0.5 s to 0.7 s. It never ends
    // by itself, so the caller keeps the sequence to kill it.
    tw::Sequence s = tw::sequence();
    s.append(tweens::moveLocalBy(o, {0, 5, 0}, 0.5f))
        .append(tweens::moveLocalBy(o, {0, -5, 0}, 0.5f))
        .insert(random::range(0.0f, 0.3f), tweens::moveLocalBy(o, {3, 0, 0}, 0.5f))
        .insert(random::range(0.4f, 0.6f), tweens::moveLocalBy(o, {-3, 0, 0}, 0.5f))
        .setDelay(random::range(0.0f, 0.3f))
        .setLoops(-1);
    return s;
}

WingOilStep* WingOil::controller() const {
    Object* s = steps.get();
    return s ? s->getComponent<WingOilStep>() : nullptr;
}

// Relies on the order of the children: child 1 is the picture, while child 0 is the part hidden
// during a drag and shown again at home.
Object* WingOil::overlay() const {
    Object* pic = object().child(1);
    return pic ? pic->child(0) : nullptr;
}

void WingOil::restack() const {
    if (Object* w = wings.get())
        if (auto* top = w->getComponent<SetChildsTop>()) top->SetChilsPos();
}

void WingOil::Start() {
    oldPos = transform().position();
    // out_oil has no entry work in setState, so writing the field directly skips nothing.
    state_ = out_oil;
}

void WingOil::setState(int v) {
    state_ = v;
    switch (v) {
        case in_oil:
            if (Object* pic = object().child(1)) showSprite(pic, wing_in_oil);
            break;
        case fried_in_oil:
            DoInOilAnimation();
            // The tint reaches white in 10 s, the same time WingOilStep gives its progress bar
            // from a constant of its own; change both together.
            if (Object* o = overlay()) {
                if (auto* img = o->getComponent<Image>()) tweens::color(*img, Color::white(), kFryingSeconds);
                // The tongs will show it fried, taken out where it is.
                if (wing_out_fried)
                    render::announceScaled(*o, wing_out_fried.name(), *o, o->transform().localScale(), true);
            }
            break;
        case done:
            setActive(object().child(0), true);
            restack();
            transform().setLocalScale({1, 1, 1});
            if (Object* o = overlay()) showSprite(o, wing_out_fried);
            // Without its collider the finished wing sets off no more trigger contacts.
            if (auto* box = object().getComponent<BoxCollider2D>()) Object::destroy(box);
            transform().setPosition(oldPos);
            transform().setLocalEulerAngles({0, 0, 0});
            break;
        default:
            break;
    }
}

void WingOil::DoInOilAnimation() {
    // A second loop on top of the first would add its offsets to the same object, so the old one
    // is killed first.
    wingOil.kill();
    wingOil = bubbleInOil(object());
}

void WingOil::OnClick() {
    if (!grip_.down(takesPointer())) return;
    setActive(object().child(0), false);
    if (WingOilStep* s = controller()) {
        // The hint rests while the player drags; OnButtonUp starts it again, or
        // WingOilStep::onCount if the wing landed in the oil.
        s->stopRoutine("PlayerTips");
        setActive(s->finger.get(), false);
    }
    object().setAsLastSibling();
    sfx("button_down");
    // Picked up: it may go into the oil now, smaller and showing its oily picture.
    if (state_ == out_oil) {
        Object* pic = object().child(1);
        if (pic && wing_in_oil) render::announceScaled(*pic, wing_in_oil.name(), object(), kInOil, true);
        if (Object* o = overlay())
            if (auto* img = o->getComponent<Image>(); img && img->sprite)
                render::announceScaled(*o, img->sprite.name(), object(), kInOil);
    }
}

void WingOil::Update() {
    // The state is tested on each frame because a wing can enter the oil with the finger still
    // down, and must then stay in its slot.
    if (grip_.taken() && takesPointer()) grip_.follow(object());
}

void WingOil::OnButtonUp() {
    // grip_.up() comes before takesPointer(), so the grip hears of the release even when the wing
    // is already in the oil. Such a wing stops here and is not sent home.
    if (held() || !grip_.up() || !takesPointer()) return;
    transform().setPosition(oldPos);
    if (state_ == out_oil) setActive(object().child(0), true);
    sfx("button_up");
    restack();
    if (WingOilStep* s = controller()) s->startRoutine("PlayerTips", s->PlayerTips());
}

void WingOil::OnTriggerEnter(Object& other) {
    // The state test lets a wing count once, however often it touches the fryer.
    if (other.name != "machine" || state_ != out_oil) return;
    sfx("sausage");
    grip_.settle();  // in the oil it is drawn in its place again, among the others
    transform().setLocalScale(kInOil);
    setState(in_oil);
    float n = static_cast<float>(slotOf(object().name));
    // For a fryer at x = 100, "Wing_2" lands at 100 + 10 - 17 * 2 = 76, and 10 above the fryer's
    // y.
    inOilPos = other.transform().position() + kFirstSlot - kSlotStep * n;
    transform().setPosition(inOilPos);
    // Kept last: the third wing's count leads to fried_in_oil, which must not be overwritten by
    // in_oil and whose bubbling starts from the slot position.
    if (WingOilStep* s = controller()) s->setCount(s->count() + 1);
}

ENG_COMPONENT(WingOil) {
    t.field("steps", &WingOil::steps);
    t.field("wings", &WingOil::wings);
    t.field("wing_in_oil", &WingOil::wing_in_oil);
    t.field("wing_out_fried", &WingOil::wing_out_fried);
    t.field("wing_in_fried", &WingOil::wing_in_fried);
    t.op("OnClick", &WingOil::OnClick);
    t.op("OnButtonUp", &WingOil::OnButtonUp);
    t.op("DoInOilAnimation", &WingOil::DoInOilAnimation);
}

}  // namespace game::wings
