// The engine's demo scene: a few objects moved by tweens, routines and delayed calls, narrated in
// the log so a headless run shows what happened. It stays as a living example of the engine.
#include "engine/core/log.hpp"
#include "engine/core/object.hpp"
#include "engine/core/object_tweens.hpp"
#include "engine/core/registry.hpp"
#include "engine/time/clock.hpp"

namespace demo {

using namespace eng;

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

// The pulse of a button that wants to be pressed.
class DemoPulse : public Component {
public:
    void OnEnable() override {
        seq_.kill();
        seq_ = tw::sequence();
        seq_.append(tweens::scale(object(), {0.8f, 0.8f, 1}, 0.3f))
            .append(tweens::scale(object(), {1, 1, 1}, 0.3f))
            .setLoops(-1);
    }
    void OnDisable() override { seq_.kill(); }

private:
    tw::Sequence seq_;
};
ENG_COMPONENT(DemoPulse) {}

// Tells the little story of the scene: a potato hops onto the plate, then the done marker shows.
class DemoStory : public Component {
public:
    Ref<Object> potato;
    Ref<Object> plate;
    Ref<Object> done;
    float hopSeconds = 1.0f;

    void Start() override {
        log::write("demo: the potato waits on the counter");
        startRoutine("Hop", Hop());
    }
    void Finish() {
        done->setActive(true);
        log::write("demo: done, the potato is on the plate");
    }

private:
    Routine Hop() {
        co_await wait(1.0);
        log::write("demo: the potato hops to the plate");
        Vec3 to = plate->transform().position() + Vec3{0, 20, 0};
        tweens::move(*potato, to, hopSeconds).setEase(tw::Ease::OutBack).onComplete([] {
            log::write("demo: the potato landed");
        });
        invoke("Finish", hopSeconds + 0.5);
    }
};
ENG_COMPONENT(DemoStory) {
    t.field("potato", &DemoStory::potato);
    t.field("plate", &DemoStory::plate);
    t.field("done", &DemoStory::done);
    t.field("hopSeconds", &DemoStory::hopSeconds);
    t.op("Finish", &DemoStory::Finish);
}

}  // namespace demo
