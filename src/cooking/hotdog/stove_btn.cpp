/*
 * Switches the stove on and off with one button. Which way a tap goes is read from the picture:
 * while it equals offImg the tap lights the stove, otherwise it puts it out. Either way the step's
 * count goes up and the lock flips, so the button has to be armed again before the second tap
 * counts.
 */
#include "cooking/hotdog/stove_btn.hpp"

#include "cooking/hotdog/hotdog_sausage.hpp"
#include "cooking/hotdog/hotdog_step.hpp"
#include "engine/core/object_tweens.hpp"
#include "engine/core/registry.hpp"
#include "engine/ui/ui.hpp"
#include "shell/audio_manager.hpp"

namespace game::hotdog {

using namespace eng;

void StoveBtn::Start() {
    // The image must show the off picture at this moment, since ChangImage() compares against it.
    if (auto* img = object().getComponent<Image>()) offImg = img->sprite;
}

void StoveBtn::OnDestroy() { seq.kill(); }

void StoveBtn::setLockKey(bool v) {
    lockKey_ = v;
    if (v) {
        seq.kill();
        seq = tw::sequence();
        seq.append(tweens::scale(object(), {0.8f, 1.2f, 1}, 0.2f))
            .append(tweens::scale(object(), {1.2f, 0.8f, 1}, 0.2f))
            .append(tweens::scale(object(), {1, 1, 1}, 0.2f))
            .appendInterval(1.0f)
            .setLoops(-1, tw::LoopType::Restart);  // back to rest every pass, whatever the default
    } else {
        seq.kill();
        // The killed loop may have stopped in mid-squash, so the scale is put back by hand.
        transform().setLocalScale({1, 1, 1});
    }
}

void StoveBtn::ChangImage() {
    if (!lockKey_) return;
    HotdogStep* s = steps.get();
    if (s) s->StopPlayerTip("FingerStay");
    auto* img = object().getComponent<Image>();
    if (img && img->sprite == offImg) {
        img->setSprite(onImg);
        cooking::setActive(flame.get(), true);
        cooking::sfx("tong");
        cooking::longClip("stove", true);
    } else {
        cooking::sfx("tong");
        // The frying has usually run out by now.
        if (AudioManager::instance) AudioManager::instance->StopLongClipIfHeld("frying");
        cooking::stopLongClip("stove");
        if (img) img->setSprite(offImg);
        cooking::setActive(flame.get(), false);
        if (Object* group = sausages.get())
            for (size_t i = 0; i < group->childCount(); ++i)
                if (auto* sausage = group->child(i)->getComponent<HotdogSausage>()) sausage->sauageOil.kill();
    }
    if (s) s->setCount(s->count() + 1);
    // The lock is read after setCount() has run. If it is still true, the flip disarms the button
    // and stops its bounce.
    setLockKey(!lockKey_);
}

ENG_COMPONENT(StoveBtn) {
    t.field("steps", &StoveBtn::steps);
    t.field("sausages", &StoveBtn::sausages);
    t.field("onImg", &StoveBtn::onImg);
    t.field("flame", &StoveBtn::flame);
    t.op("ChangImage", &StoveBtn::ChangImage);
}

}  // namespace game::hotdog
