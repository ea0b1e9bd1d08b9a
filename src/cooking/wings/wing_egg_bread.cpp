/*
 * Carries one wing through egg, crumbs and plate. OnTriggerEnter advances the state only on
 * touching the target that state waits for, while the egg stage ends in rub(), after enough
 * pointer travel in the bowl. setState moves oldPos, the place a release returns to, and
 * nowPointObj, the target of the finger tips. On done the wing raises the controller's count and
 * gives nextGameObject its turn, so the wings form a chain.
 */
#include "cooking/wings/wing_egg_bread.hpp"

#include "cooking/wings/step_wing_egg_bread.hpp"
#include "engine/core/object.hpp"
#include "engine/core/registry.hpp"
#include "engine/physics/physics.hpp"
#include "engine/ui/input.hpp"
#include "engine/ui/ui.hpp"

namespace game::wings {

using namespace eng;
using namespace game::cooking;

namespace {
Slider* sliderOf(const Ref<Object>& o) {
    Object* p = o.get();
    return p ? p->getComponent<Slider>() : nullptr;
}
Image* imageOf(const Ref<Object>& o) {
    Object* p = o.get();
    return p ? p->getComponent<Image>() : nullptr;
}
}  // namespace

// Taken before any drag can move the wing. The offset is subtracted: a wing starting at local
// (100, 0) ends at (-180, 10).
void WingEggBread::Start() { donePos = transform().localPosition() - kToPlate; }

void WingEggBread::setState(int v) {
    state_ = v;
    switch (v) {
        case shouldDo:
            oldPos = transform().position();
            // Set before the routine starts, because PlayerTips reads it on each pass to aim the
            // finger.
            nowPointObj = bowl_egg;
            startRoutine("PlayerTips", PlayerTips());
            break;
        case shouldCoverEgg:
            // A wing let go from now on falls back into the egg bowl, and not to its starting
            // place. This home also serves hadCoverEgg, until the crumbs are touched.
            oldPos = worldOf(bowl_egg);
            setActive(sliderBar.get(), true);
            // The bar is shared by the wings: it shows this wing's progress, not the last one's.
            if (Slider* bar = sliderOf(sliderBar)) bar->setValue(1 - allDistance / kFullRub);
            startRoutine("PlayerTipsInBowl", PlayerTipsInBowl());
            break;
        case hadCoverEgg:
            tween.kill();
            stopRoutine("PlayerTipsInBowl");
            nowPointObj = bowl_bread;
            startRoutine("PlayerTips", PlayerTips());
            setActive(sliderBar.get(), false);
            break;
        case hadCoverBread:
            oldPos = worldOf(bowl_bread);
            sfx("crumbs");
            if (Image* img = imageOf(wing_bread)) img->color = Color::white();
            nowPointObj = plate;
            startRoutine("PlayerTips", PlayerTips());
            break;
        case done: {
            grip_.up();  // its bindings go: no release will come
            stopAllRoutines();
            tween.kill();
            sfx("bun_place_2");
            // Without its collider and event bindings the finished wing can be neither picked up
            // again nor set off another trigger.
            if (auto* box = object().getComponent<BoxCollider2D>()) Object::destroy(box);
            for (auto* binding : object().getComponentsInChildren<EventTrigger>(true)) Object::destroy(binding);
            transform().setLocalPosition(donePos);
            // For the last wing this count reaches the size of stepObjs, and the controller's
            // onCount calls AllDone.
            if (Object* s = steps.get())
                if (auto* c = s->getComponent<StepWingEggBread>()) c->setCount(c->count() + 1);
            setActive(object().child(0), true);
            Object* nextWing = nextGameObject.get();
            auto* after = nextWing ? nextWing->getComponent<WingEggBread>() : nullptr;
            // The next wing's shouldDo starts its own finger tips at once, so the finger is hidden
            // only when no wing follows.
            if (after)
                after->setState(shouldDo);
            else
                setActive(finger.get(), false);
            break;
        }
        default:
            break;
    }
}

void WingEggBread::OnClick() {
    if (!grip_.down(state_ != wait && state_ != done)) return;
    setActive(object().child(0), false);
    // The glide is killed along with the routine that repeats it; otherwise either could go on
    // driving the finger during the drag.
    tween.kill();
    stopRoutine("PlayerTips");
    setActive(finger.get(), false);
    if (state_ == shouldCoverEgg) stopRoutine("PlayerTipsInBowl");
    sfx("button_down");
}

void WingEggBread::Update() {
    if (!grip_.taken() || state_ == wait || state_ == done) return;
    grip_.follow(object());
    if (state_ != shouldCoverEgg) return;
    // The sound follows distance and not the trigger: at 25 units from the bowl's position it
    // plays, at 35 it stops. mixing_ lets the stop go out once.
    if (Vec3::distance(transform().position(), worldOf(bowl_egg)) < kNearBowl) {
        longClip("spoon_mix", true);
        mixing_ = true;
    } else if (mixing_) {
        stopLongClip("spoon_mix");
        mixing_ = false;
    }
}

void WingEggBread::OnButtonUp() {
    if (held() || !grip_.up() || state_ == wait || state_ == done) return;
    transform().setPosition(oldPos);
    if (state_ == shouldDo) setActive(object().child(0), true);
    sfx("button_up");
    if (state_ == shouldCoverEgg) {
        tween.kill();
        if (mixing_) stopLongClip("spoon_mix");
        mixing_ = false;
    } else {
        // Brings back the tips that OnClick stopped, now starting from the restored position. The
        // egg stage is left out, as its tips are the sweeps of PlayerTipsInBowl.
        startRoutine("PlayerTips", PlayerTips());
    }
}

void WingEggBread::OnTriggerEnter(Object& other) {
    if (other.name == "eggs_front" && state_ == shouldDo)
        setState(shouldCoverEgg);
    else if (other.name == "bread" && state_ == hadCoverEgg)
        setState(hadCoverBread);
    else if (other.name == "plate" && state_ == hadCoverBread)
        setState(done);
}

void WingEggBread::OnTriggerStay(Object& other) {
    if (other.name == "eggs_front" && state_ == shouldCoverEgg && held() && grip_.taken()) rub();
}

// Turns pointer travel into coating. 4800 pixels take 48 off allDistance, so 96 becomes 48 and a
// is 0.5: a half-full bar and a half-opaque egg layer. The stage ends at 0, after 96 units or 9600
// pixels; a still pointer adds nothing.
void WingEggBread::rub() {
    Vec2 p = input::mousePosition();
    Vec3 m{p.x, p.y, 0};
    if (m == mouseOldPos) return;
    allDistance -= Vec3::distance(mouseOldPos, m) / kPixelsPerUnit;
    mouseOldPos = m;
    float a = 1 - allDistance / kFullRub;
    if (Slider* bar = sliderOf(sliderBar)) {
        bar->setValue(a);
        // Read back from the bar so that the coating's alpha agrees with what the bar holds.
        a = bar->value();
    }
    if (Image* img = imageOf(wing_egg)) img->color = {1, 1, 1, a};
    if (allDistance <= 0) {
        tween.kill();
        // After the state change Update returns before its sound check, so the sound has to be
        // stopped here.
        if (mixing_) stopLongClip("spoon_mix");
        mixing_ = false;
        setState(hadCoverEgg);
    }
}

float WingEggBread::MoveFingerToShowHowToDo(Vec3 originPos, Vec3 targetPos) {
    return moveFinger(finger, tween, originPos, targetPos);
}

Routine WingEggBread::PlayerTips() {
    for (;;) {
        float d = MoveFingerToShowHowToDo(transform().position(), worldOf(nowPointObj));
        // Qualified because the class's own constant wait hides the engine's function of that
        // name.
        co_await eng::wait(2 * d);
        co_await eng::wait(2.0);
    }
}

Routine WingEggBread::PlayerTipsInBowl() {
    const Vec3 side{10, 0, 0};
    for (;;) {
        // nowPointObj is still bowl_egg here, set in shouldDo, so the finger sweeps 10 units to
        // either side of the egg bowl.
        Vec3 p = worldOf(nowPointObj);
        co_await eng::wait(MoveFingerToShowHowToDo(p - side, p + side));
        co_await eng::wait(MoveFingerToShowHowToDo(p + side, p - side));
        co_await eng::wait(MoveFingerToShowHowToDo(p - side, p + side));
        co_await eng::wait(MoveFingerToShowHowToDo(p + side, p - side));
        co_await eng::wait(2.0);
    }
}

ENG_COMPONENT(WingEggBread) {
    t.field("nextGameObject", &WingEggBread::nextGameObject);
    t.field("steps", &WingEggBread::steps);
    t.field("wing_egg", &WingEggBread::wing_egg);
    t.field("wing_bread", &WingEggBread::wing_bread);
    t.field("bowl_egg", &WingEggBread::bowl_egg);
    t.field("bowl_bread", &WingEggBread::bowl_bread);
    t.field("plate", &WingEggBread::plate);
    t.field("sliderBar", &WingEggBread::sliderBar);
    t.field("finger", &WingEggBread::finger);
    t.op("OnClick", &WingEggBread::OnClick);
    t.op("OnButtonUp", &WingEggBread::OnButtonUp);
}

}  // namespace game::wings
