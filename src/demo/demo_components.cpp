// The engine's demo scene: a potato to drag onto the plate (it snaps there by trigger contact,
// with sparkles and a chime), a button that plays a sound, a pulsing sign and a spinning star.
// It stays as a living example of the engine.
#include "engine/audio/audio.hpp"
#include "engine/core/log.hpp"
#include "engine/core/object.hpp"
#include "engine/core/object_tweens.hpp"
#include "engine/core/registry.hpp"
#include "engine/ui/input.hpp"
#include "engine/ui/particles.hpp"
#include "engine/ui/ui.hpp"

namespace demo {

using namespace eng;

namespace {
void playClip(Component& c, const std::string& key) {
    auto* src = c.object().getComponent<audio::AudioSource>();
    if (!src) src = c.object().addComponent<audio::AudioSource>();
    if (const audio::AudioClip* clip = audio::clip("AudioClip/" + key)) src->playOneShot(clip);
}
}  // namespace

// Turns its object forever; each pass continues where the last one ended.
class DemoSpinner : public Component {
public:
    float degreesPerSecond = 90;
    void Start() override {
        tweens::rotateBy(object(), {0, 0, degreesPerSecond}, 1.0f)
            .setEase(tw::Ease::Linear)
            .setLoops(-1, tw::LoopType::Incremental);
    }
};
ENG_COMPONENT(DemoSpinner) { t.field("degreesPerSecond", &DemoSpinner::degreesPerSecond); }

// A gentle pulse, like a button that wants to be pressed.
class DemoPulse : public Component {
public:
    float low = 0.9f;
    void Awake() override { rest_ = transform().localScale(); }
    void OnEnable() override {
        seq_ = tw::sequence();
        Vec3 small = Vec3::scale(rest_, {low, low, 1});
        seq_.append(tweens::scale(object(), small, 0.45f).setEase(tw::Ease::InOutSine))
            .append(tweens::scale(object(), rest_, 0.45f).setEase(tw::Ease::InOutSine))
            .setLoops(-1, tw::LoopType::Restart);
    }
    void OnDisable() override { seq_.kill(); }

private:
    tw::Sequence seq_;
    Vec3 rest_{1, 1, 1};
};
ENG_COMPONENT(DemoPulse) { t.field("low", &DemoPulse::low); }

// Plays a clip when bound to a click.
class DemoSound : public Component {
public:
    void Play(std::string key) { playClip(*this, key); }
};
ENG_COMPONENT(DemoSound) { t.op("Play", &DemoSound::Play); }

// The draggable potato: follows the finger 100 units in front of the camera, snaps onto the
// object named "target" when its collider touches it, and hops home when let go elsewhere.
class DemoDrag : public Component {
public:
    Ref<Object> sparkle;

    void Start() override { home_ = transform().position(); }

    void OnButtonDown() {
        if (placed_ || !input::mouseButton(0)) return;
        dragging_ = true;
        playClip(*this, "button_down");
        tweens::scale(object(), {1.15f, 1.15f, 1}, 0.12f);
    }
    void OnButtonStay() {
        if (!dragging_ || !input::mouseButton(0)) return;
        Vec2 m = input::mousePosition();
        transform().setPosition(Camera::main()->screenToWorld({m.x, m.y, 100}));
    }
    void OnButtonUp() {
        if (!dragging_ || input::mouseButton(0)) return;
        dragging_ = false;
        playClip(*this, "button_up");
        tweens::move(object(), home_, 0.35f).setEase(tw::Ease::OutBack);
        tweens::scale(object(), {1, 1, 1}, 0.2f);
    }
    void OnTriggerEnter(Object& other) override {
        if (!dragging_ || other.name != "target") return;
        dragging_ = false;
        placed_ = true;
        Vec3 to = other.transform().position() + Vec3{0, 2, 0};
        tweens::move(object(), to, 0.25f).setEase(tw::Ease::OutBack);
        tweens::scale(object(), {1, 1, 1}, 0.25f);
        playClip(*this, "success");
        if (Object* s = sparkle.get())
            if (auto* p = s->getComponent<ParticleSystem>()) p->Play();
        log::write("demo: the potato is on the plate");
    }

private:
    Vec3 home_;
    bool dragging_ = false;
    bool placed_ = false;
};
ENG_COMPONENT(DemoDrag) {
    t.field("sparkle", &DemoDrag::sparkle);
    t.op("OnButtonDown", &DemoDrag::OnButtonDown);
    t.op("OnButtonStay", &DemoDrag::OnButtonStay);
    t.op("OnButtonUp", &DemoDrag::OnButtonUp);
}

// The sign drops in with a bounce when the scene opens.
class DemoIntro : public Component {
public:
    void Start() override {
        Vec3 rest = transform().localPosition();
        transform().setLocalPosition(rest + Vec3{0, 400, 0});
        auto seq = tw::sequence();
        seq.appendInterval(0.3f)
            .append(tweens::moveLocal(object(), rest, 0.8f).setEase(tw::Ease::OutBounce))
            .append(tweens::rotateLocal(object(), {0, 0, 6}, 0.15f))
            .append(tweens::rotateLocal(object(), {0, 0, -6}, 0.3f))
            .append(tweens::rotateLocal(object(), {0, 0, 0}, 0.15f))
            .appendCallback([] { log::write("demo: drag the potato onto the plate"); });
    }
};
ENG_COMPONENT(DemoIntro) {}

}  // namespace demo
