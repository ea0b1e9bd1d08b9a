#include <gtest/gtest.h>

#include "engine/core/object.hpp"
#include "engine/core/registry.hpp"
#include "engine/core/world.hpp"
#include "engine_fixture.hpp"

using namespace eng;

namespace {

std::vector<std::string> events;

struct Recorder : Component {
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
    frame();  // it still updates in this frame, then leaves at its end
    EXPECT_EQ(events, (std::vector<std::string>{"r.Update", "r.OnDisable", "r.OnDestroy"}));
}

TEST_F(LifecycleTest, ComponentMayRemoveItself) {
    Object* o = Object::create("o");
    auto* rm = o->addComponent<SelfRemover>();
    Ref<Component> ref(rm);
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

}  // namespace
