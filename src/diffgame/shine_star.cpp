/*
 * Keeps one star spinning and blinking: Start begins the endless turn, and Update starts one blink
 * at a time, with isScaling set until the sequence's last callback clears it.
 */
#include "diffgame/shine_star.hpp"

#include "engine/core/object_tweens.hpp"
#include "engine/core/random.hpp"
#include "engine/core/registry.hpp"
#include "engine/time/clock.hpp"

namespace game {

using namespace eng;

void ShineStar::Start() {
    Time::setTargetFrameRate(60);
    img.emplace(object());
    // Everything made later in the run inherits these, as the difference game expects.
    tw::setDefaultLoopType(tw::LoopType::Incremental);
    tw::setDefaultEase(tw::Ease::Linear);
    img->rotateBy(180, 1.5f).setLoops(-1);
    // Starting from zero scale, the equal and opposite scaleBy steps in Update leave the star
    // invisible between blinks.
    object().transform().setLocalScale({0, 0, 0});
}

void ShineStar::Update() {
    if (isScaling || !img) return;
    isScaling = true;
    float r1 = random::value(), r2 = random::value();
    // Subtracting 0.5 spreads the point around the centre: x 100, width 40 and r1 0.75 give 110.
    img->pos(rect.x + (r1 - 0.5f) * rect.width, rect.y + (r2 - 0.5f) * rect.height);
    float r3 = random::range(0.3f, 1.0f);
    Ref<ShineStar> self(this);
    tw::sequence()
        .append(img->scaleBy(r3, r3, 0.3f))
        .append(img->scaleBy(-r3, -r3, 0.3f))
        .appendCallback([self] {
            if (ShineStar* s = self.get()) s->isScaling = false;
        });
}

ENG_COMPONENT(ShineStar) {
    t.field("index", &ShineStar::index);
    t.field("rect", &ShineStar::rect);
}

}  // namespace game
