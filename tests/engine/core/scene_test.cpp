/*
 * Checks how scene and prefab JSON becomes live objects, how a subtree is copied, and when one
 * scene replaces another. Tests write files through the fixture, load them, then find the objects
 * and read back Holder, whose registration gives the loader its field and operation names.
 * References and onClick targets are written as paths and may name objects further down the file,
 * so they can be resolved only once those objects are built. Bad input has to end in error strings
 * or a log line, with the current scene left in place.
 */
#include <gtest/gtest.h>

#include "engine/core/object.hpp"
#include "engine/core/registry.hpp"
#include "engine/core/scene_loader.hpp"
#include "engine/core/scenes.hpp"
#include "engine/core/world.hpp"
#include "engine_fixture.hpp"

using namespace eng;

namespace {

// Has fields of the various types the loader must convert. The operations append to heard, which
// shows what ran, in which order and with which argument.
struct Holder : Component {
    bool flag = false;
    int count = 0;
    float speed = 0;
    std::string label;
    Vec3 where;
    Color tint;
    Rect area;
    Ref<Object> target;
    std::vector<Ref<Object>> stepObjs;
    Ref<Holder> peer;
    CallList onClick;
    std::vector<std::string> heard;
    // Not registered below, so a copy starts from 0 and reaches 1 through its own Awake; a
    // carried-over count would read 2.
    int awakeCount = 0;

    void Awake() override { ++awakeCount; }
    void Poke() { heard.push_back("poke"); }
    void Say(std::string s) { heard.push_back("say " + s); }
    void Count(int n) { heard.push_back("count " + std::to_string(n)); }
    void Pick(Object* o) { heard.push_back(std::string("pick ") + (o ? o->name : "none")); }
    void OnVideoFinish(std::string s) { heard.push_back("video " + s); }
};

// These names are what JSON uses as field keys and op values. heard and awakeCount are left out,
// so a file naming them would get an unknown field error.
ENG_COMPONENT(Holder) {
    t.field("flag", &Holder::flag);
    t.field("count", &Holder::count);
    t.field("speed", &Holder::speed);
    t.field("label", &Holder::label);
    t.field("where", &Holder::where);
    t.field("tint", &Holder::tint);
    t.field("area", &Holder::area);
    t.field("target", &Holder::target);
    t.field("stepObjs", &Holder::stepObjs);
    t.field("peer", &Holder::peer);
    t.field("onClick", &Holder::onClick);
    t.op("Poke", &Holder::Poke);
    t.op("Say", &Holder::Say);
    t.op("Count", &Holder::Count);
    t.op("Pick", &Holder::Pick);
    t.op("OnVideoFinish", &Holder::OnVideoFinish);
}

// A subclass inherits its base's registered fields and operations.
struct SpecialHolder : Holder {
    int extra = 0;
};
ENG_COMPONENT(SpecialHolder) {
    // Without this the Say, Pick and Poke bindings aimed at tap, whose component is a
    // SpecialHolder, would find no operation.
    t.inherit<Holder>();
    t.field("extra", &SpecialHolder::extra);
}

// steps comes before tap and slot_0 in the file, yet refers to both. The short forms have to be
// filled in by the loader: one number for rotation, two for scale and where. The tint is an
// eight-digit colour with alpha.
const char* kScene = R"({"objects": [
  {"name": "Canvas", "children": [
     {"name": "steps", "position": [1, 2, 3], "rotation": 45, "scale": [2, 2],
      "components": [{"type": "Holder", "flag": true, "count": 5, "speed": 1.5, "label": "hi",
                      "where": [1, 2], "tint": "#ff000080", "area": [0, 0, 10, 20],
                      "target": "Canvas/tap", "stepObjs": ["Canvas/tap", "Canvas/potatos/slot_0"],
                      "peer": "Canvas/tap",
                      "onClick": [{"target": "Canvas/tap", "op": "Say", "arg": "water"},
                                  {"target": "Canvas/tap", "op": "Pick", "arg": "Canvas/steps"},
                                  {"target": "Canvas/tap", "op": "Poke"}]}]},
     {"name": "tap", "tag": "tool", "components": [{"type": "SpecialHolder", "extra": 7}]},
     {"name": "potatos", "active": false, "children": [{"name": "slot_0"}]}
  ]}
]})";

class SceneTest : public testing_support::EngineTest {};

TEST_F(SceneTest, SceneFileBuildsObjectsFieldsReferencesAndBindings) {
    write("scenes/Wash.json", kScene);
    ASSERT_TRUE(scenes::activateNow("Wash"));
    Object* steps = world::findPath("Canvas/steps");
    ASSERT_NE(steps, nullptr);
    auto* h = steps->getComponent<Holder>();
    ASSERT_NE(h, nullptr);
    EXPECT_TRUE(h->flag);
    EXPECT_EQ(h->count, 5);
    EXPECT_FLOAT_EQ(h->speed, 1.5f);
    EXPECT_EQ(h->label, "hi");
    // A missing z is 0 here, while the scale below gets 1, which keeps the object from being
    // flattened.
    EXPECT_EQ(h->where, (Vec3{1, 2, 0}));
    // The last two digits of #ff000080 are alpha: hex 80 is 128, so 128 / 255, about 0.502.
    EXPECT_NEAR(h->tint.a, 128 / 255.0f, 1e-6);
    EXPECT_EQ(h->area, (Rect{0, 0, 10, 20}));
    EXPECT_EQ(steps->transform().localEulerAngles(), (Vec3{0, 0, 45}));
    EXPECT_EQ(steps->transform().localScale(), (Vec3{2, 2, 1}));
    Object* tap = world::findPath("Canvas/tap");
    EXPECT_EQ(h->target.get(), tap);
    ASSERT_EQ(h->stepObjs.size(), 2u);
    // Path references reach an object under an inactive parent, which the plain look-up by name
    // further down skips.
    EXPECT_EQ(h->stepObjs[1].get(), world::findPath("Canvas/potatos/slot_0"));
    auto* special = tap->getComponent<SpecialHolder>();
    EXPECT_EQ(h->peer.get(), special);  // a subclass satisfies a base-typed reference
    EXPECT_EQ(special->extra, 7);
    EXPECT_EQ(tap->tag, "tool");
    EXPECT_EQ(world::find("slot_0"), nullptr);  // under an inactive parent

    invokeAll(h->onClick);
    // Bindings run in file order. Pick takes an Object*, so its argument Canvas/steps has been
    // resolved to the object and not passed on as text.
    EXPECT_EQ(special->heard, (std::vector<std::string>{"say water", "pick steps", "poke"}));
    EXPECT_EQ(scenes::activeName(), "Wash");
}

TEST_F(SceneTest, LoaderReportsEveryProblemWithFileAndPath) {
    const char* bad = R"({"objects": [
      {"name": "a", "components": [
         {"type": "Nope"},
         {"type": "Holder", "count": "five", "missing": 1, "target": "a/ghost",
          "onClick": [{"target": "a", "op": "Fly"}, {"target": "a", "op": "Count", "arg": "x"}]}]},
      {"name": "b", "bogus": true}
    ]})";
    LoadResult r = buildFromJson(nlohmann::json::parse(bad), "scenes/Bad.json", false);
    std::string all;
    for (auto& e : r.errors) all += e + "\n";
    // Loading goes on past a problem: one error for the unknown type, three for fields of the
    // second component (count, missing, target), two for its bindings and one for the key bogus
    // make seven.
    EXPECT_EQ(r.errors.size(), 7u) << all;
    EXPECT_NE(all.find("scenes/Bad.json: objects[0](a).components[0]: unknown component type \"Nope\""), std::string::npos) << all;
    EXPECT_NE(all.find("objects[0](a).components[1].count: expected an integer"), std::string::npos) << all;
    EXPECT_NE(all.find("unknown field \"missing\" of Holder"), std::string::npos) << all;
    EXPECT_NE(all.find("components[1].target: no object at path \"a/ghost\""), std::string::npos) << all;
    EXPECT_NE(all.find("onClick[0]: no component of \"a\" has operation Fly"), std::string::npos) << all;
    EXPECT_NE(all.find("onClick[1]: operation argument should be an integer"), std::string::npos) << all;
    EXPECT_NE(all.find("objects[1](b).bogus: unknown key \"bogus\""), std::string::npos) << all;
    EXPECT_EQ(r.roots.size(), 2u);  // what could be built was
}

TEST_F(SceneTest, CopyRemapsReferencesInsideTheSubtreeOnly) {
    write("scenes/Wash.json", kScene);
    ASSERT_TRUE(scenes::activateNow("Wash"));
    Object* canvas = world::findPath("Canvas");
    Object* outside = Object::create("outside");
    auto* h = world::findPath("Canvas/steps")->getComponent<Holder>();
    // Becomes entry 2, the one reference that leads out of the copied subtree and must stay as it
    // is.
    h->stepObjs.push_back(Ref<Object>(outside));

    Object* copy = Object::instantiate(*canvas);
    ASSERT_NE(copy, canvas);
    Object* steps2 = copy->find("steps");
    Object* tap2 = copy->find("tap");
    auto* h2 = steps2->getComponent<Holder>();
    EXPECT_EQ(h2->awakeCount, 1);
    EXPECT_EQ(h2->count, 5);
    EXPECT_EQ(h2->target.get(), tap2);
    EXPECT_EQ(h2->stepObjs[1].get(), copy->find("potatos/slot_0"));
    EXPECT_EQ(h2->stepObjs[2].get(), outside);
    EXPECT_EQ(h2->peer.get(), tap2->getComponent<SpecialHolder>());
    EXPECT_EQ(tap2->getComponent<SpecialHolder>()->extra, 7);
    // Bindings are remapped too: the three calls land on the copy's tap, and the original hears
    // nothing.
    invokeAll(h2->onClick);
    EXPECT_EQ(tap2->getComponent<SpecialHolder>()->heard.size(), 3u);
    EXPECT_TRUE(world::findPath("Canvas/tap")->getComponent<SpecialHolder>()->heard.empty());
    EXPECT_FALSE(copy->find("potatos")->activeSelf());
}

TEST_F(SceneTest, PrefabsInstantiateByNameAndInsideScenes) {
    // Paths inside a prefab start with its own root name. They still have to resolve when the
    // instance is renamed to star_1, while the scene around it uses the new name.
    write("prefabs/star.json", R"({"name": "star", "components": [{"type": "Holder", "target": "star/glow"}],
                                  "children": [{"name": "glow"}]})");
    write("scenes/Stars.json", R"({"objects": [{"prefab": "prefabs/star", "name": "star_1", "position": [5, 0, 0]},
                                               {"name": "ref", "components": [{"type": "Holder", "target": "star_1/glow"}]}]})");
    ASSERT_TRUE(scenes::activateNow("Stars"));
    Object* star1 = world::find("star_1");
    ASSERT_NE(star1, nullptr);
    EXPECT_EQ(star1->transform().localPosition(), (Vec3{5, 0, 0}));
    EXPECT_EQ(star1->getComponent<Holder>()->target.get(), star1->find("glow"));
    EXPECT_EQ(world::find("ref")->getComponent<Holder>()->target.get(), star1->find("glow"));

    Object* parent = Object::create("parent");
    Object* star2 = instantiatePrefab("prefabs/star", parent);
    ASSERT_NE(star2, nullptr);
    EXPECT_EQ(star2->parent(), parent);
    EXPECT_EQ(star2->getComponent<Holder>()->target.get(), star2->find("glow"));
    log::Capture logs;
    EXPECT_EQ(instantiatePrefab("prefabs/none"), nullptr);
    EXPECT_EQ(logs.lines().size(), 1u);
}

TEST_F(SceneTest, LoadSwitchesAtTheStartOfTheNextFrame) {
    write("scenes/A.json", R"({"objects": [{"name": "a"}]})");
    write("scenes/B.json", R"({"objects": [{"name": "b"}]})");
    std::vector<std::string> traced;
    int sink = trace::addSink([&](double t, const std::string& k, const std::string& x) {
        // Turns seconds into whole steps at 60 per second; the 0.5 rounds, so a time just under
        // 1/60 gives 1 and not 0. Frame 1 is at t = 0 and prints 0.
        traced.push_back(std::to_string(static_cast<int>(t * 60 + 0.5)) + " " + k + " " + x);
    });
    scenes::load("A");
    EXPECT_EQ(scenes::activeName(), "");
    frame();  // frame 1
    EXPECT_EQ(scenes::activeName(), "A");
    scenes::load("B");
    EXPECT_NE(world::find("a"), nullptr);
    frame();
    EXPECT_EQ(world::find("a"), nullptr);
    EXPECT_NE(world::find("b"), nullptr);
    scenes::reload();
    // The new scene has a b as well, so a look-up by name cannot show that the old one went; the
    // Ref can.
    Ref<Object> oldB(world::find("b"));
    frame();
    EXPECT_FALSE(oldB);
    EXPECT_NE(world::find("b"), nullptr);
    // The sink holds a reference to the local list, so it must go before the list does.
    trace::removeSink(sink);
    EXPECT_EQ(traced, (std::vector<std::string>{"0 scene A", "1 scene B", "2 scene B"}));
}

TEST_F(SceneTest, UnknownSceneLogsOnceAndTheGameStays) {
    write("scenes/A.json", R"({"objects": [{"name": "a"}]})");
    scenes::setBuildList({"A", "Listed"});
    ASSERT_TRUE(scenes::activateNow("A"));
    log::Capture logs;
    scenes::load("Nowhere");
    scenes::load("Listed");  // in the list but without a file
    frame();
    EXPECT_EQ(scenes::activeName(), "A");
    EXPECT_NE(world::find("a"), nullptr);
    EXPECT_EQ(logs.lines(), (std::vector<std::string>{"scene not found: Nowhere", "scene not found: Listed"}));
}

TEST_F(SceneTest, BackgroundLoadWaitsUntilAllowed) {
    write("scenes/Loading.json", R"({"objects": [{"name": "bar"}]})");
    write("scenes/Main.json", R"({"objects": [{"name": "menu"}]})");
    ASSERT_TRUE(scenes::activateNow("Loading"));
    auto op = scenes::loadAsync("Main");
    ASSERT_TRUE(op);
    // Set before the first frame runs, since the switch happens inside a frame and must already be
    // held back there.
    op->allowSceneActivation = false;
    // Held: however long the read takes and however many frames pass, the scene stays.
    for (int i = 0; i < 30 || (op->progress() < 0.9f && i < 3000); ++i) {
        frame();
        EXPECT_EQ(scenes::activeName(), "Loading");
        // Gives the background read real time to finish. The loop runs at least 30 frames and
        // gives up after 3000.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(scenes::activeName(), "Loading");
    EXPECT_FALSE(op->isDone());
    // Progress stops at 0.9 while activation is held back: read, but not switched to.
    EXPECT_FLOAT_EQ(op->progress(), 0.9f);
    op->allowSceneActivation = true;
    EXPECT_EQ(scenes::activeName(), "Loading");  // not before the next frame
    frame();
    EXPECT_EQ(scenes::activeName(), "Main");
    EXPECT_TRUE(op->isDone());
    EXPECT_NE(world::find("menu"), nullptr);
}

TEST_F(SceneTest, MessagesReachEveryComponentWithTheOperation) {
    Object* o = Object::create("ads");
    auto* a = o->addComponent<Holder>();
    auto* b = o->addComponent<SpecialHolder>();
    o->sendMessage("OnVideoFinish", std::string("done"));
    EXPECT_EQ(a->heard, (std::vector<std::string>{"video done"}));
    EXPECT_EQ(b->heard, (std::vector<std::string>{"video done"}));
}

// Hostile nesting would overflow the stack of the parser or of anything walking the result.
TEST_F(SceneTest, FilesNestedBeyondTheBoundAreOneLogLineAndTheGameStays) {
    // Far too deep for code that recurses once per bracket. It is placed in an operation argument
    // and in a prefab's children, and tried through activateNow, instantiatePrefab and loadAsync,
    // which gives the three lines counted below.
    const std::string deep = std::string(300000, '[') + std::string(300000, ']');
    write("scenes/Deep.json", R"({"objects": [{"name": "a", "components": [{"type": "Holder",
        "onClick": [{"target": "a", "op": "Say", "arg": )" + deep + "}]}]}]}");
    write("prefabs/deep.json", R"({"name": "p", "children": )" + deep + "}");
    write("scenes/Ok.json", R"({"objects": [{"name": "ok"}]})");
    ASSERT_TRUE(scenes::activateNow("Ok"));
    log::Capture logs;
    EXPECT_FALSE(scenes::activateNow("Deep"));
    EXPECT_EQ(instantiatePrefab("prefabs/deep"), nullptr);
    auto load = scenes::loadAsync("Deep");
    ASSERT_TRUE(load);
    load->allowSceneActivation = true;
    frames(2);
    EXPECT_EQ(logs.count("nested deeper than"), 3u) << logs.lines().size();
    EXPECT_EQ(scenes::activeName(), "Ok");
    EXPECT_NE(world::find("ok"), nullptr);
}

// Converting 1e20 to an int, or 1e300 to a float, is undefined or infinite: refused in place.
TEST_F(SceneTest, NumbersOutOfRangeAreRefusedWithTheirPlace) {
    // A row puts one bad value in one field. 3000000000 is past the int limit of 2147483647, and
    // 1e39 fits a double but not a float, whose limit is about 3.4e38.
    struct Case {
        const char* field;
        const char* value;
        const char* message;
    } cases[] = {
        {"count", "1e20", "count: expected an integer"},
        {"count", "3000000000", "count: expected an integer"},
        {"count", "-3000000000", "count: expected an integer"},
        {"speed", "1e300", "speed: number out of range"},
        {"where", "[1e300, 0]", "where: number out of range"},
        {"tint", "[1, 1, 1e39]", "tint: number out of range"},
        {"onClick", R"([{"target": "a", "op": "Count", "arg": 1e20}])",
         "operation argument should be an integer"},
        {"onClick", R"([{"target": "a", "op": "Count", "arg": 99999999999}])",
         "operation argument should be an integer"},
    };
    for (auto& c : cases) {
        auto doc = nlohmann::json::parse(std::string(R"({"objects": [{"name": "a", "components": [{"type": "Holder", ")") +
                                         c.field + "\": " + c.value + "}]}]}");
        LoadResult r = buildFromJson(doc, "scenes/N.json", false);
        std::string all;
        for (auto& e : r.errors) all += e + "\n";
        // Exactly one error: a refused number must not set off others, and the rest of the
        // document is valid.
        ASSERT_EQ(r.errors.size(), 1u) << c.field << " " << c.value << "\n" << all;
        EXPECT_NE(all.find(c.message), std::string::npos) << all;
    }
    // The edges themselves are accepted: the largest and smallest int, and a float just under the
    // limit.
    auto fine = nlohmann::json::parse(R"({"objects": [{"name": "a", "components": [{"type": "Holder",
        "count": 2147483647, "speed": 3.4e38, "onClick": [{"target": "a", "op": "Count", "arg": -2147483648}]}]}]})");
    EXPECT_TRUE(buildFromJson(fine, "scenes/F.json", false).errors.empty());
}

}  // namespace
