/*
 * Moves the shaker through its turn. In shouldDo the looping hop in seq plays; a press freezes it
 * and lets Update drag the shaker, and a release puts it back at oldPos and restarts the hop.
 * StepControl sets done when the shaker reaches the bowl, which ends the drag and the hop and
 * plays pour_, the timed tip, shake and return home.
 */
#include "cooking/wings/salt_control.hpp"

#include "cooking/wings/step_control.hpp"
#include "engine/core/object.hpp"
#include "engine/core/object_tweens.hpp"
#include "engine/core/registry.hpp"
#include "engine/ui/particles.hpp"

namespace game::wings {

using namespace eng;
using namespace game::cooking;

StepControl* SaltControl::controller() const {
    Object* b = bowl.get();
    return b ? b->getComponent<StepControl>() : nullptr;
}

void SaltControl::Start() { oldPos = transform().localPosition(); }

void SaltControl::setState(int v) {
    state_ = v;
    switch (v) {
        case shouldDo:
            DoAnimation();
            break;
        case done:
            grip_.settle();  // it pours in its own place
            seq.kill();
            SaltAnimation();
            break;
        default:
            break;
    }
}

void SaltControl::DoAnimation() {
    seq.kill();
    seq = tw::sequence();
    if (Object* top = object().child(1)) {
        seq.insert(0, tweens::moveLocalBy(*top, {0, 50, 0}, 0.2f).setEase(tw::Ease::OutCubic));
        seq.insert(0.2f, tweens::moveLocalBy(*top, {0, -50, 0}, 0.2f).setEase(tw::Ease::InCubic));
    }
    // With a top to hop, the hop fills 0 to 0.4 s, so the appended squashes run from there to 1.0
    // s and the pause makes a pass 2 s long.
    seq.append(tweens::scale(object(), {0.8f, 1.2f, 1}, 0.2f))
        .append(tweens::scale(object(), {1.2f, 0.8f, 1}, 0.2f))
        .append(tweens::scale(object(), {1, 1, 1}, 0.2f))
        .appendInterval(1.0f)
        .setLoops(-1, tw::LoopType::Restart);  // back to rest every pass, whatever the default
}

void SaltControl::SaltAnimation() {
    Object& self = object();
    // The killed hop can leave the top in mid-air and the body squashed, so both are reset before
    // the pour.
    if (Object* top = self.child(1)) top->transform().setLocalPosition({0, 0, 0});
    setActive(self.child(0), false);
    transform().setLocalScale({1, 1, 1});
    // The callbacks run later, when these objects may be gone, so they hold Refs and test them.
    Ref<SaltControl> me(this);
    Ref<Object> pile = eggInBowl, grains = saltParticle;
    const Vec3 shake{10, -10, 0};
    pour_.kill();
    pour_ = tw::sequence();
    // Move and tilt take 1 s, the salt shows at 1.25 s and the last shake ends at 2 s, inside
    // StepControl's 3 s kTurnDelay. The shakes go out twice and back twice, so they cancel out.
    pour_.append(tweens::move(self, worldOf(eggInBowl) + kPourFrom, 0.5f))
        .append(tweens::rotate(self, {0, 0, kPourAngle}, 0.5f))
        .append(tweens::moveLocalBy(self, shake, 0.25f).setEase(tw::Ease::OutCubic))
        .appendCallback([pile, grains] {
            sfx("salt");
            if (Object* g = grains.get()) {
                g->setActive(true);
                for (auto* ps : g->getComponentsInChildren<ParticleSystem>()) ps->Play();
            }
            if (Object* p = pile.get()) {
                p->setActive(true);
                p->transform().setLocalScale({0, 0, 0});
                tweens::scale(*p, {1, 1, 1}, 1.0f);
            }
        })
        .append(tweens::moveLocalBy(self, -shake, 0.25f).setEase(tw::Ease::InCubic))
        .append(tweens::moveLocalBy(self, shake, 0.25f).setEase(tw::Ease::OutCubic))
        .appendCallback([] { sfx("salt"); })
        .append(tweens::moveLocalBy(self, -shake, 0.25f).setEase(tw::Ease::InCubic))
        .appendCallback([me] {
            SaltControl* s = me.get();
            if (!s) return;
            setActive(s->object().child(0), true);
            s->transform().setLocalPosition(s->oldPos);
            s->transform().setLocalEulerAngles({0, 0, 0});
        });
}

void SaltControl::OnClick() {
    if (!grip_.down(state_ == shouldDo)) return;
    transform().setLocalScale({1, 1, 1});
    // Paused and not killed, so that a release can restart the same sequence.
    seq.setTimeScale(0);
    setActive(object().child(0), false);
    if (StepControl* s = controller()) {
        // The tips routine would show the finger again on its next pass, so it is stopped before
        // the finger is hidden.
        s->stopRoutine("PlayerTips");
        setActive(s->finger.get(), false);
    }
    sfx("button_down");
}

void SaltControl::Update() {
    if (grip_.taken() && state_ == shouldDo) grip_.follow(object());
}

void SaltControl::OnButtonUp() {
    // A shaker that reached the bowl is already done, so its release ends here and the pour keeps
    // control of the position.
    if (held() || !grip_.up() || state_ != shouldDo) return;
    seq.setTimeScale(1);
    seq.restart();
    // The hop is relative: a hop frozen half-way (and rewound by the restart) would leave the
    // top off its place for good.
    if (Object* top = object().child(1)) top->transform().setLocalPosition({0, 0, 0});
    transform().setLocalPosition(oldPos);
    setActive(object().child(0), true);
    sfx("button_up");
}

ENG_COMPONENT(SaltControl) {
    t.field("bowl", &SaltControl::bowl);
    t.field("eggInBowl", &SaltControl::eggInBowl);
    t.field("saltParticle", &SaltControl::saltParticle);
    t.op("OnClick", &SaltControl::OnClick);
    t.op("OnButtonUp", &SaltControl::OnButtonUp);
    t.op("DoAnimation", &SaltControl::DoAnimation);
}

}  // namespace game::wings
