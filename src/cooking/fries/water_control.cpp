/*
 * Turns a press on the tap into a timed animation and then moves the scene on. setIsWait(false)
 * arms the tap, WaterKey picks opening or closing from the picture now shown, and both fill the
 * same waterSeq. The tap locks itself as soon as a press is accepted, and the step count rises
 * only when waterSeq completes, so the next sub-step never starts while the water is still moving.
 */
#include "cooking/fries/water_control.hpp"

#include "cooking/common/cooking.hpp"
#include "cooking/fries/wash_step.hpp"
#include "engine/core/log.hpp"
#include "engine/core/object_tweens.hpp"
#include "engine/core/registry.hpp"
#include "engine/render/renderer.hpp"
#include "engine/ui/ui.hpp"

namespace game::fries {

using namespace eng;

namespace {
// The stream starts thin at the tap and grows to its size as it falls.
constexpr Vec3 kStreamFrom{0.2f, 0.2f, 0};
}  // namespace

void WaterControl::setIsWait(bool v) {
    isWait_ = v;
    if (v) return;
    DoAnimation();
    // Its turn: the first frame of the stream is made before the tap is touched.
    if (Object* stream = waterStream.get())
        if (auto* img = stream->getComponent<Image>(); img && img->sprite)
            render::announceScaled(*stream, img->sprite.name(), *stream, kStreamFrom);
}

void WaterControl::Start() {
    // WaterKey compares against this picture to tell closed from open, so it has to be read before
    // the first press changes the image.
    if (auto* img = object().getComponent<Image>()) oldSprite = img->sprite;
}

void WaterControl::DoAnimation() {
    cooking::doAnimation(seq, object());
}

void WaterControl::WaterKey() {
    if (isWait_) return;
    auto* img = object().getComponent<Image>();
    Object* stream = waterStream.get();
    Object* basin = waterInBasen.get();
    // Checked before anything changes: with a part missing, the tap stays armed and the count
    // stays put.
    if (!img || !stream || !basin) {
        log::write("WaterControl on " + object().name +
                   ": needs an image, waterStream and waterInBasen");
        return;
    }
    seq.kill();
    waterSeq = tw::sequence();
    // The picture is the only record of the tap's state: the first press finds the closed one and
    // opens, the next finds another and closes.
    if (img->sprite == oldSprite) {
        img->sprite = openSprite;
        open(*stream, *basin);
    } else {
        close(*stream, *basin);
        img->sprite = oldSprite;
        cooking::stopLongClip("water_tap");
    }
    // Locked for the length of the animation; a second press would otherwise build a new sequence
    // and could raise the count again.
    isWait_ = true;
    WashStep* ws = steps ? steps->getComponent<WashStep>() : nullptr;
    if (ws) ws->StopPlayerTip("FingerStay");
    // The completion runs later, so it holds a Ref and tests it again instead of keeping the raw
    // pointer.
    Ref<WashStep> next(ws);
    waterSeq.onComplete([next] {
        if (WashStep* s = next.get()) s->setCount(s->count() + 1);
    });
}

void WaterControl::open(Object& stream, Object& basin) {
    seq.kill();
    transform().setLocalScale({1, 1, 1});  // undoes the wiggle
    stream.setActive(true);
    basin.setActive(true);
    stream.transform().setLocalPosition({0, 96, 0});
    stream.transform().setLocalScale(kStreamFrom);
    basin.transform().setLocalScale({0, 0, 0});
    // The stream goes from (0, 96) to (-7, 30) in one second. The basin starts at 0.5 and also
    // ends at 1, so both finish together.
    waterSeq.insert(0, tweens::moveLocalBy(stream, {-7, -66, 0}, 1))
        .insert(0, tweens::scale(stream, {1, 1, 1}, 1))
        .insert(0.5f, tweens::scale(basin, {1, 1, 1}, 0.5f));
    cooking::longClip("water_tap", true);
}

void WaterControl::close(Object& stream, Object& basin) {
    Ref<Object> s(&stream), b(&basin);
    // The stream has shrunk away by second 1; the appended tween repeats that scale and so only
    // holds until 1.2, when both objects are hidden.
    waterSeq.insert(0, tweens::moveLocalBy(stream, {7, 88, 0}, 1))
        .insert(0, tweens::scale(stream, {0, 0, 1}, 1))
        .insert(0, tweens::scale(basin, {0, 0, 0}, 0.5f))
        .append(tweens::scale(stream, {0, 0, 1}, 0.2f))
        .appendCallback([s, b] {
            if (Object* o = s.get()) o->setActive(false);
            if (Object* o = b.get()) o->setActive(false);
        });
}

// oldSprite is not registered, as Start takes it from the image.
ENG_COMPONENT(WaterControl) {
    t.field("steps", &WaterControl::steps);
    t.field("waterStream", &WaterControl::waterStream);
    t.field("waterInBasen", &WaterControl::waterInBasen);
    t.field("openSprite", &WaterControl::openSprite);
    t.op("WaterKey", &WaterControl::WaterKey);
    t.op("DoAnimation", &WaterControl::DoAnimation);
}

}  // namespace game::fries
