/*
 * Checks the order and timing of component callbacks while objects are created, activated,
 * disabled, destroyed and swept away by a scene load. Recorder components append a labelled line
 * to the shared events list, a test advances the engine with frame() or frames(), and the list is
 * then compared with the expected sequence. The final test watches gMoved, a float moved by a
 * tween, instead. Both are globals that outlive the components writing to them, so they have to be
 * emptied or zeroed before a check starts.
 */
#include <gtest/gtest.h>

#include "engine/core/object.hpp"
#include "engine/core/registry.hpp"
#include "engine/core/world.hpp"
#include "engine/tween/tween.hpp"
#include "engine_fixture.hpp"

using namespace eng;

namespace {

std::vector<std::string> events;

struct Recorder : Component {
    // Read when a callback runs, so a label set after addComponent on an active object misses
    // Awake and OnEnable, which have already been logged as r.
    std::string label = "r";
    void Awake() override { events.push_back(label + ".Awake"); }
    void OnEnable() override { events.push_back(label + ".OnEnable"); }
    void Start() override { events.push_back(label + ".Start"); }
    void Update() override { events.push_back(label + ".Update"); }
    void OnDisable() override { events.push_back(label + ".OnDisable"); }
    void OnDestroy() override { events.push_back(label + ".OnDestroy"); }
};

// Removes itself on its first update, as some one-shot helpers do.
struct SelfRemover : Component {
    int updates = 0;
    void Update() override {
        ++updates;
        Object::destroy(this);
    }
};

struct Thrower : Component {
    void Update() override { throw MissingReference("missing reference"); }
};

class LifecycleTest : public testing_support::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        events.clear();
    }
};

TEST_F(LifecycleTest, CallbacksRunInOrderAcrossFrames) {
    Object* o = Object::create("o");
    o->addComponent<Recorder>();
    // Awake and OnEnable run inside addComponent, before a frame; Start waits for the first frame
    // and is not repeated in the second.
    EXPECT_EQ(events, (std::vector<std::string>{"r.Awake", "r.OnEnable"}));
    frame();
    frame();
    EXPECT_EQ(events, (std::vector<std::string>{"r.Awake", "r.OnEnable", "r.Start", "r.Update",
                                                "r.Update"}));
}

TEST_F(LifecycleTest, InactiveObjectIsCreatedWhenFirstActivated) {
    Object* parent = Object::create("parent");
    parent->setActive(false);
    Object* child = Object::create("child", parent);
    // The inactive parent holds back Awake, so the label is set in time and the first line is
    // c.Awake.
    child->addComponent<Recorder>()->label = "c";
    frame();
    EXPECT_TRUE(events.empty());
    parent->setActive(true);
    EXPECT_EQ(events, (std::vector<std::string>{"c.Awake", "c.OnEnable"}));
    frame();
    EXPECT_EQ(events.back(), "c.Update");
    events.clear();
    parent->setActive(false);
    EXPECT_EQ(events, (std::vector<std::string>{"c.OnDisable"}));
    frame();
    EXPECT_EQ(events, (std::vector<std::string>{"c.OnDisable"}));  // no updates while inactive
}

TEST_F(LifecycleTest, DisabledComponentWakesButDoesNotStartUntilEnabled) {
    Object* o = Object::create("o");
    o->setActive(false);
    auto* r = o->addComponent<Recorder>();
    // Awake needs just an active object; OnEnable and Start also need the component to be enabled.
    r->setEnabled(false);
    o->setActive(true);
    frame();
    EXPECT_EQ(events, (std::vector<std::string>{"r.Awake"}));
    r->setEnabled(true);
    frame();
    EXPECT_EQ(events, (std::vector<std::string>{"r.Awake", "r.OnEnable", "r.Start", "r.Update"}));
}

TEST_F(LifecycleTest, DestroyRunsDisableAndDestroyAtTheEndOfTheFrame) {
    Object* o = Object::create("o");
    o->addComponent<Recorder>();
    frame();
    events.clear();
    Object::destroy(o);
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(world::find("o"), o) << "still found until the frame ends";
    frame();  // no more updates once destroyed; it leaves at the end of the frame
    EXPECT_EQ(events, (std::vector<std::string>{"r.OnDisable", "r.OnDestroy"}));
}

TEST_F(LifecycleTest, ComponentMayRemoveItself) {
    Object* o = Object::create("o");
    auto* rm = o->addComponent<SelfRemover>();
    Ref<Component> ref(rm);
    // Added after the remover, so a removal that shifted the list during the update pass would
    // make it miss a turn and count 2 instead of 3.
    o->addComponent<Recorder>();
    frames(3);
    EXPECT_FALSE(ref);
    EXPECT_EQ(o->components().size(), 1u);
    EXPECT_EQ(o->getComponent<SelfRemover>(), nullptr);
    EXPECT_EQ(std::count(events.begin(), events.end(), "r.Update"), 3);
}

TEST_F(LifecycleTest, AnExceptionInACallbackIsOneLogLineAndTheGameGoesOn) {
    log::Capture logs;
    Object* o = Object::create("broken");
    o->addComponent<Thrower>();
    o->addComponent<Recorder>();
    frames(2);
    // Thrower is not switched off by its exception: two frames give two lines, and Recorder, added
    // after it, still gets both updates.
    EXPECT_EQ(logs.count("on broken: missing reference"), 2u);
    EXPECT_EQ(std::count(events.begin(), events.end(), "r.Update"), 2);
}

TEST_F(LifecycleTest, SceneLoadTearsDownTheOldSceneButNotSurvivors) {
    write("scenes/A.json", R"({"objects": [{"name": "a"}]})");
    Object* keep = Object::create("keep");
    keep->addComponent<Recorder>()->label = "keep";
    Object::dontDestroyOnLoad(keep);
    Object* gone = Object::create("gone");
    gone->addComponent<Recorder>()->label = "gone";
    frame();
    events.clear();
    scenes::load("A");
    frame();
    EXPECT_EQ(world::find("gone"), nullptr);
    EXPECT_EQ(world::find("keep"), keep);
    EXPECT_NE(std::find(events.begin(), events.end(), "gone.OnDestroy"), events.end());
    EXPECT_EQ(std::find(events.begin(), events.end(), "keep.OnDestroy"), events.end());
}

// A second copy of a singleton removes itself as it wakes.
struct SelfDestroyer : Recorder {
    // Set here because Awake runs inside addComponent for an active object, before the caller can
    // assign a label.
    SelfDestroyer() { label = "self"; }
    void Awake() override {
        Recorder::Awake();
        Object::destroy(&object());
    }
};

TEST_F(LifecycleTest, AnObjectDestroyedInAwakeHearsOnlyItsDestruction) {
    struct Case {
        const char* how;
        bool placedInactive;
    };
    for (Case c : {Case{"created active", false}, Case{"activated later", true}}) {
        events.clear();
        Object* parent = Object::create("parent");
        // When placed inactive, the copy's Awake waits for setActive(true) below; otherwise it
        // runs in addComponent and the child is then created under an object already marked
        // destroyed.
        parent->setActive(!c.placedInactive);
        Object* o = Object::create("copy", parent);
        o->addComponent<SelfDestroyer>()->label = "self";
        Object::create("child", o)->addComponent<Recorder>();
        parent->setActive(true);
        frames(3);
        // No self.OnEnable or self.OnDisable, since the object was never enabled, and no line from
        // the child's recorder, whose label is r.
        EXPECT_EQ(events, (std::vector<std::string>{"self.Awake", "self.OnDestroy"})) << c.how;
        EXPECT_EQ(world::find("copy", true), nullptr) << c.how;
        Object::destroy(parent);
        frame();
    }
}

// Leaves something behind as it goes, as an effect spawned on removal would.
struct Spawner : Component {
    void OnDisable() override { Object::create("left on disable"); }
    void OnDestroy() override { Object::create("left on destroy")->addComponent<Recorder>()->label = "left"; }
};

TEST_F(LifecycleTest, ObjectsMadeWhileASceneIsTornDownGoWithIt) {
    write("scenes/A.json", R"({"objects": [{"name": "a"}]})");
    Object::create("spawner")->addComponent<Spawner>();
    frame();
    events.clear();
    scenes::load("A");
    frames(2);
    EXPECT_EQ(world::find("left on disable", true), nullptr);
    EXPECT_EQ(world::find("left on destroy", true), nullptr);
    ASSERT_EQ(world::activeScene().roots.size(), 1u);
    EXPECT_EQ(world::activeScene().roots[0]->name, "a");
    EXPECT_EQ(std::count(events.begin(), events.end(), "left.Update"), 0);
}

// ---- tweens made anywhere in a frame first move in the next ----

float gMoved = 0;
enum class MakeIn { Update, LateUpdate, OnDisable, OnDestroy };

struct TweenMaker : Component {
    MakeIn when = MakeIn::Update;
    bool armed = false;
    bool made = false;
    // Makes one tween at most, and none until armed, so the first frame can pass before the moment
    // under test.
    void make() {
        if (made || !armed) return;
        made = true;
        tw::to(&gMoved, 1, 1).setEase(tw::Ease::Linear);
    }
    void Update() override {
        if (when == MakeIn::Update) make();
    }
    void OnDisable() override {
        if (when == MakeIn::OnDisable) make();
    }
    void OnDestroy() override {
        if (when == MakeIn::OnDestroy) make();
    }
};

struct LateMaker : System {
    TweenMaker* maker = nullptr;
    void lateUpdate() override {
        if (maker && maker->when == MakeIn::LateUpdate) maker->make();
    }
};

TEST_F(LifecycleTest, ATweenMadeAnywhereInAFrameFirstMovesInTheNextFrame) {
    for (MakeIn when : {MakeIn::Update, MakeIn::LateUpdate, MakeIn::OnDisable, MakeIn::OnDestroy}) {
        engine::reset();
        gMoved = 0;
        LateMaker late;
        engine::addSystem(&late);
        Object* o = Object::create("maker");
        auto* m = o->addComponent<TweenMaker>();
        m->when = when;
        late.maker = m;
        frame();  // Start
        m->armed = true;
        if (when == MakeIn::OnDisable || when == MakeIn::OnDestroy) Object::destroy(o);
        frame();  // the tween is made in this frame
        // After a destroy round the component is gone by now, and LateMaker would read it through
        // this pointer in the next frame.
        late.maker = nullptr;
        EXPECT_EQ(gMoved, 0.0f) << static_cast<int>(when);
        frame();
        // One 1/60 s step of a linear one-second tween from 0 to 1; a tween that had also moved in
        // its first frame would show 2/60.
        EXPECT_NEAR(gMoved, 1.0f / 60, 1e-6) << static_cast<int>(when);
        // The engine was given the address of a local, so it has to be taken back before this
        // round ends. The checks above are EXPECT because a failing ASSERT would return and skip
        // this.
        engine::removeSystem(&late);
    }
}

}  // namespace
