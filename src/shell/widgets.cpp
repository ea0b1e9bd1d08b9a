/*
 * Animates and arranges scene objects through small components that each act on the object they
 * are attached to. Effects that belong to a showing start in OnEnable from a fixed state and stop
 * in OnDisable, while the house and smoke loops start once and are killed on destruction. The
 * starting scales are shared between the animations and the registration code at the end, so the
 * sizes announced there match those played.
 */
#include "shell/widgets.hpp"

#include <charconv>
#include <string>
#include <vector>

#include "engine/core/object.hpp"
#include "engine/core/object_tweens.hpp"
#include "engine/core/registry.hpp"
#include "engine/time/clock.hpp"
#include "engine/ui/ui.hpp"
#include "engine/ui/ui_tweens.hpp"

namespace game {

using namespace eng;

namespace {
// The number after the first "_" of a name; false when there is none.
bool slotNumber(const std::string& name, int& n) {
    auto us = name.find('_');
    if (us == std::string::npos) return false;
    auto end = name.find('_', us + 1);
    const char* b = name.data() + us + 1;
    const char* e = name.data() + (end == std::string::npos ? name.size() : end);
    // The whole piece must be a number: "cup_3_big" gives 3, while "cup_3a" and "cup_" fail. A
    // minus sign is read too, which is why the caller checks for negatives.
    auto [p, ec] = std::from_chars(b, e, n);
    return ec == std::errc() && p == e;
}

Image* imageOf(Object& o) { return o.getComponent<Image>(); }
}  // namespace

void SetChildsTop::SetChilsPos() {
    Object& self = object();
    // The children are listed first because moving one changes the order that the index loop
    // walks.
    std::vector<Ref<Object>> kids;
    for (size_t i = 0; i < self.childCount(); ++i) kids.emplace_back(self.child(i));
    int count = static_cast<int>(kids.size());
    for (auto& k : kids) {
        Object* c = k.get();
        int n = 0;
        // A child without a number in range has no place of its own; it stays where it is.
        if (!c || !slotNumber(c->name, n) || n < 0 || n >= count) continue;
        // Later siblings are drawn on top, so the numbers are reversed: of three children, number
        // 0 goes to index 2 and number 2 to index 0.
        c->setSiblingIndex(count - n - 1);
    }
}

namespace {
// The pop-ins, also told to the registry so their pictures are made before the scene opens.
constexpr Vec3 kFingerFrom{0.6f, 0.6f, 1}, kDialogFrom{0, 0, 0}, kLineFrom{1, 0, 1}, kSmokeFrom{0.3f, 0.3f, 1};
// The full size at which the pop-ins and the smoke's growth end.
constexpr Vec3 kRest{1, 1, 1};
}  // namespace

void FingerControl::OnEnable() {
    // Stops a run still in progress, so two tweens never write the same scale.
    tween_.kill();
    transform().setLocalScale(kFingerFrom);
    tween_ = tweens::scale(object(), kRest, 0.4f).setEase(tw::Ease::OutBack);
}

void DialogAnimation::OnEnable() {
    tween_.kill();
    transform().setLocalScale(kDialogFrom);
    tween_ = tweens::scale(object(), kRest, 0.4f).setEase(tw::Ease::OutBack);
}

// Raises the line by half its height, then lowers it while it grows. With a centred pivot and a
// height of 200, it starts 100 up with no height; halfway it is 50 up and 100 tall, so its top
// edge stays at 100.
void LineAnimation::OnEnable() {
    // An unrolling cut short by hiding would leave the line off its place; start from the rest.
    if (!haveRest_) {
        rest_ = transform().localPosition();
        haveRest_ = true;
    }
    float h = 0;
    // Without a RectTransform the height stays 0 and the line grows in place.
    if (auto* rt = object().getComponent<RectTransform>()) h = rt->rect().height;
    transform().setLocalPosition(rest_ + Vec3{0, h / 2, 0});
    transform().setLocalScale(kLineFrom);
    grow_ = tweens::scale(object(), kRest, 1);
    drop_ = tweens::moveLocalBy(object(), {0, -h / 2, 0}, 1);
}

void LineAnimation::OnDisable() {
    // Cutting either tween short would leave a half-grown line, so both stop and the resting state
    // is restored; a finished line is already there.
    if (grow_.isActive() || drop_.isActive()) {
        grow_.kill();
        drop_.kill();
        transform().setLocalPosition(rest_);
        transform().setLocalScale({1, 1, 1});
    }
}

void AlphaEventSet::Start() {
    // Sets the limit for taking a touch at half opacity.
    if (Image* img = imageOf(object())) img->alphaHitTestMinimumThreshold = 0.5f;
}

void MaskControl::ShowMask() { object().setActive(true); }
void MaskControl::HideMask() { object().setActive(false); }

void RatRotate::Update() {
    Vec3 e = transform().localEulerAngles();
    // Scaled by the frame time so the speed does not depend on the frame rate: at 50 frames a
    // second each frame adds 10.
    e.z += 500 * Time::deltaTime();
    transform().setLocalEulerAngles(e);
}

void HouseAnimation::Start() { invoke("DoAnimation", startWaitTime); }

void HouseAnimation::DoAnimation() {
    // Must come before setLoops below, which names no loop type and so relies on this default.
    tw::setDefaultLoopType(tw::LoopType::Restart);
    // The operation can be called by name again; the old loop is stopped so only one drives the
    // scale.
    seq_.kill();
    seq_ = tw::sequence();
    seq_.append(tweens::scale(object(), {0.7f, 0.7f, 1}, 0.1f))
        .append(tweens::scale(object(), {1, 1, 1}, 0.3f).setEase(tw::Ease::OutBounce))
        .appendInterval(loopWaitTime)
        .setLoops(-1);
}

void ChangeImage::OnEnable() {
    // Delayed calls outlive hiding; a second showing must not start a second flicker.
    cancelInvoke("Change");
    if (waitTime <= 0) {
        // Shows the first change at once, so the repeats start one step of 0.1 seconds later.
        Change();
        invokeRepeating("Change", 0.1, 0.1);
    } else {
        invokeRepeating("Change", waitTime, 0.1);
    }
}

void ChangeImage::OnDisable() { cancelInvoke("Change"); }

void ChangeImage::Change() {
    // The picture is picked by the old value and then key flips, so calls alternate; key is not
    // reset by hiding, and the next showing goes on from there.
    if (Image* img = imageOf(object())) img->setSprite(key ? oldSprite : swapSprite);
    key = !key;
}

// Needs oldPos to be set, so Start records the position before its first call.
void SmokeControl::reset() {
    transform().setLocalScale(kSmokeFrom);
    if (Image* img = imageOf(object())) img->color = {1, 1, 1, 0};
    transform().setLocalPosition(oldPos);
}

void SmokeControl::Start() {
    oldPos = transform().localPosition();
    reset();
    Image* img = imageOf(object());
    seq_.kill();
    seq_ = tw::sequence();
    if (img) {
        seq_.append(tweens::color(*img, {1, 1, 1, 1}, 2)).append(tweens::color(*img, {1, 1, 1, 0}, 2));
    } else {
        // Stands in for the two fades of 2 seconds each, so the reset still falls at 4 seconds
        // when there is no image.
        seq_.appendInterval(4);
    }
    Ref<Object> self(&object());
    // Runs after the fade-out, when the puff is invisible, so the jump back is not seen. The Ref
    // is checked before reset touches this component. The inserts at 0 run beside the fades; with
    // the default wait of 3 seconds a pass lasts 7.
    seq_.appendCallback([this, self] {
            if (self.get()) reset();
        })
        .appendInterval(loopWaitTime)
        .insert(0, tweens::moveLocal(object(), oldPos + Vec3{0, smokeMoveDistance, 0}, 4))
        .insert(0, tweens::scale(object(), kRest, 4))
        .setDelay(startWaitTime)
        .setLoops(-1, tw::LoopType::Restart);  // back to rest every pass, whatever the default
}

ENG_COMPONENT(SetChildsTop) { t.op("SetChilsPos", &SetChildsTop::SetChilsPos); }
// Scales from `from` to the rest size as the component wakes: what the registry is told.
template <class T>
void growsIn(TypeBuilder<T>& t, Vec3 from, tw::Ease ease) {
    Vec3 lo, hi;
    // OutBack runs past its target before settling, so the range can be wider than the two end
    // sizes. The ease given here must be the one the animation plays with.
    tweens::reach(from, kRest, ease, lo, hi);
    t.drawnScaled(lo, hi);
}

ENG_COMPONENT(FingerControl) { growsIn(t, kFingerFrom, tw::Ease::OutBack); }
ENG_COMPONENT(DialogAnimation) { growsIn(t, kDialogFrom, tw::Ease::OutBack); }
ENG_COMPONENT(LineAnimation) { growsIn(t, kLineFrom, tw::Ease::Linear); }
ENG_COMPONENT(AlphaEventSet) {}
ENG_COMPONENT(MaskControl) {
    t.op("ShowMask", &MaskControl::ShowMask);
    t.op("HideMask", &MaskControl::HideMask);
}
ENG_COMPONENT(RatRotate) {}
ENG_COMPONENT(HouseAnimation) {
    t.field("startWaitTime", &HouseAnimation::startWaitTime);
    t.field("loopWaitTime", &HouseAnimation::loopWaitTime);
    t.op("DoAnimation", &HouseAnimation::DoAnimation);
}
ENG_COMPONENT(ChangeImage) {
    t.field("waitTime", &ChangeImage::waitTime);
    t.field("swapSprite", &ChangeImage::swapSprite);
    t.field("oldSprite", &ChangeImage::oldSprite);
    t.field("key", &ChangeImage::key);
    t.op("Change", &ChangeImage::Change);
}
ENG_COMPONENT(SmokeControl) {
    growsIn(t, kSmokeFrom, tw::Ease::Linear);
    t.field("smokeMoveDistance", &SmokeControl::smokeMoveDistance);
    t.field("startWaitTime", &SmokeControl::startWaitTime);
    t.field("loopWaitTime", &SmokeControl::loopWaitTime);
}

}  // namespace game
