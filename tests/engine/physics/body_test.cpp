// Bodies: who moves whom, colliders on transformed hierarchies, and lifetime across resets.
#include <gtest/gtest.h>

#include <box2d/box2d.h>

#include <cmath>

#include "engine/core/log.hpp"
#include "engine/core/object.hpp"
#include "engine/core/registry.hpp"
#include "engine/core/scenes.hpp"
#include "engine/core/world.hpp"
#include "physics_fixture.hpp"

using namespace eng;
using namespace physics_test;

namespace {

class BodyTest : public PhysicsTest {};

// Box2D's semi-implicit Euler: after n steps from rest, a drop of g·dt²·n(n+1)/2.
float dropAfter(int n, float g) { return g * 0.02f * 0.02f * n * (n + 1) / 2; }

TEST_F(BodyTest, FallingBodyMovesItsObjectEvenUnderAScaledParent) {
    Object* canvas = Object::create("Canvas");
    canvas->transform().setLocalScale({0.1f, 0.1f, 1});
    canvas->transform().setLocalPosition({5, 0, 0});
    // The parent's scale and offset apply: 30 · 0.1 + 5 = 8 and 1000 · 0.1 = 100. The expected
    // drop is in world units, not multiplied by that scale.
    Object* fry = make("fry", {30, 1000}, canvas);  // world (8, 100)
    box(fry, {20, 40}, false);
    body(fry, "dynamic", 1);
    engine::runUntil(1.0, dt);
    // The steps really run are counted, rather than taking 1.0 / 0.02 = 50 for granted.
    int n = counter.steps;
    ASSERT_GT(n, 40);
    Vec3 p = fry->transform().position();
    EXPECT_NEAR(p.y, 100 - dropAfter(n, 9.81f), 1e-3);
    EXPECT_NEAR(p.x, 8, 1e-4);
    EXPECT_NEAR(fry->getComponent<Rigidbody2D>()->velocity().y, -9.81f * 0.02f * n, 1e-3);
}

TEST_F(BodyTest, OnlyDynamicBodiesWithGravityFall) {
    // A negative gravity scale is expected to leave the body at rest, not to make it rise.
    const struct {
        const char* type;
        float gravity;
        bool falls;
    } cases[] = {
        {"dynamic", 1, true},   {"dynamic", 0.5f, true}, {"dynamic", 0, false},
        {"dynamic", -1, false}, {"kinematic", 1, false}, {"static", 1, false},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + std::to_string(c.gravity));
        // Rebuilds the fixture by hand so that each case starts with an empty world and a fresh
        // step count.
        TearDown();
        SetUp();
        Object* o = make("o", {0, 50});
        body(o, c.type, c.gravity);
        engine::runUntil(0.5, dt);
        float y = o->transform().position().y;
        if (c.falls) {
            EXPECT_NEAR(y, 50 - dropAfter(counter.steps, 9.81f * c.gravity), 1e-3);
        } else {
            // Compared exactly: a body that does not fall must not drift at all.
            EXPECT_EQ(y, 50);
        }
    }
}

TEST_F(BodyTest, TheTransformStaysTheTruthForAFallingBody) {
    Object* o = make("o", {0, 0});
    auto* rb = body(o, "dynamic", 1);
    frames(10);
    // The game teleports it (a drag, a tween): the body continues from there.
    o->transform().setPosition({50, 200, 3});
    // Clears the speed gained in the first ten frames, so the next step is again a first step from
    // rest and drops 0.0039.
    rb->setVelocity({0, 0});
    nextStep();
    Vec3 p = o->transform().position();
    EXPECT_NEAR(p.x, 50, 1e-4);
    EXPECT_NEAR(p.y, 200 - dropAfter(1, 9.81f), 1e-4);
    // The body is two-dimensional; z belongs to the transform and must survive the write-back of x
    // and y.
    EXPECT_EQ(p.z, 3);
    // Held each frame at a point with zero velocity, it stays there (within one step's fall).
    for (int i = 0; i < 120; ++i) {
        rb->setPosition({10, 20});
        rb->setVelocity({0, 0});
        frame();
    }
    // One step from rest falls 0.0039 and gains 9.81 · 0.02 = 0.196 of speed, just inside both
    // tolerances. A fall that built up over the frames would break them.
    EXPECT_NEAR(o->transform().position().y, 20, 0.01);
    EXPECT_NEAR(rb->velocity().y, 0, 0.2);
}

TEST_F(BodyTest, VelocityMovesFollowingBodiesAndStaticOnesRefuseIt) {
    Object* k = make("k", {0, 0});
    auto* krb = body(k, "kinematic");
    krb->setVelocity({10, -5});
    Object* s = make("s", {0, 0});
    auto* srb = body(s, "static");
    log::Capture logs;
    srb->setVelocity({1, 1});
    // The refusal is one log line, and the velocity still reads zero at the end.
    EXPECT_EQ(logs.count("static body has no velocity"), 1u);
    engine::runUntil(1.0, dt);
    int n = counter.steps;
    // No gravity term here: a kinematic body moves by velocity · dt in each step, so 50 steps give
    // 10 and -5.
    EXPECT_NEAR(k->transform().position().x, 10 * 0.02f * n, 1e-3);
    EXPECT_NEAR(k->transform().position().y, -5 * 0.02f * n, 1e-3);
    EXPECT_EQ(krb->velocity(), (Vec2{10, -5}));
    EXPECT_EQ(s->transform().position(), (Vec3{0, 0, 0}));
    EXPECT_EQ(srb->velocity(), (Vec2{0, 0}));
}

TEST_F(BodyTest, AFallingBodyWithATriggerLandsInTheWater) {
    Object* water = make("water", {0, 0});
    box(water, {40, 10}, true);
    body(water, "static");
    Object* fry = make("fry", {0, 20});
    box(fry, {2, 2}, false);
    body(fry, "dynamic");
    engine::runUntil(3.0, dt);
    // The water spans y from -5 to 5 and the fry starts at 20, so it passes through once. Both
    // objects hear of the contact, although only the water is a trigger.
    EXPECT_EQ(countOf("fry", "enter", "water"), 1);
    EXPECT_EQ(countOf("water", "enter", "fry"), 1);
    EXPECT_EQ(countOf("water", "exit", "fry"), 1);  // it falls through: no solid collisions
    EXPECT_LT(fry->transform().position().y, -10);
}

// A collider is where its object is drawn: the full world matrix, parent rotation and
// non-uniform scale included (a rotated child of a stretched parent is a parallelogram).
TEST_F(BodyTest, CollidersOnTransformedChildrenOverlapWhereTheyAreDrawn) {
    Object* board = Object::create("board");
    board->transform().setLocalPosition({100, 50, 0});
    board->transform().setLocalEulerAngles({0, 0, 90});
    board->transform().setLocalScale({2, 0.5f, 1});
    // The child's place goes through the parent's scale, then its rotation, then its position:
    // (10, 0) becomes (20, 0), then (0, 20), then world (100, 70).
    Object* slot = make("slot", {10, 0}, board);
    slot->transform().setLocalEulerAngles({0, 0, 45});
    box(slot, {4, 4}, true);
    Object* finger = make("finger", {0, 0});
    // Tiny, so that it acts almost as a point. The probes stay 0.5 local units from the slot's
    // edges at 2 and -2, more than its size can blur.
    box(finger, {0.02f, 0.02f}, false);

    const struct {
        Vec2 local;  // in the slot's own units
        bool inside;
    } probes[] = {
        {{0, 0}, true},     {{1.5f, 1.5f}, true},   {{-1.5f, 1.5f}, true},
        {{1.5f, -1.5f}, true}, {{-1.5f, -1.5f}, true}, {{2.5f, 0}, false},
        {{0, 2.5f}, false}, {{-2.5f, -2.5f}, false}, {{2.5f, 2.5f}, false},
    };
    auto check = [&] {
        for (auto& p : probes) {
            // Uses the slot's matrix as it is now, so the same table of local points holds after
            // the parent has changed.
            Vec3 w = slot->transform().transformPoint({p.local.x, p.local.y, 0});
            SCOPED_TRACE(::testing::Message() << "local " << p.local.x << "," << p.local.y
                                              << " world " << w.x << "," << w.y);
            finger->transform().setPosition(w);
            // Moving the transform alone changes no contacts; touching is brought up to date by a
            // physics step.
            nextStep();
            EXPECT_EQ(rec(finger).touching.count("slot") > 0, p.inside);
        }
    };
    check();
    // The parent turns and stretches at run time: the collider goes with it.
    board->transform().setLocalEulerAngles({0, 0, -30});
    board->transform().setLocalScale({0.5f, 3, 1});
    check();
}

TEST_F(BodyTest, NotSimulatedBodiesTakeNoPartUntilSimulatedAgain) {
    Object* plate = make("plate", {0, 0});
    box(plate, {10, 10}, true);
    Object* potato = make("potato", {0, 0});
    box(potato, {2, 2}, false);
    auto* rb = body(potato, "dynamic", 0);
    frames(3);
    EXPECT_EQ(countOf("potato", "enter"), 1);
    // Taking the body out counts as leaving, so an exit is reported, and putting it back gives a
    // second enter without the potato having moved. Gravity 0 keeps it in place.
    rb->simulated = false;
    frames(3);
    EXPECT_EQ(countOf("potato", "exit"), 1);
    rb->simulated = true;
    frames(3);
    EXPECT_EQ(countOf("potato", "enter"), 2);
}

// -------------------------------------------------------------------------------- resets

TEST_F(BodyTest, EngineResetFreesCollidersWhoseBodiesStillExist) {
    Object* plate = make("plate", {0, 0});
    polygon(plate, {{-5, -5}, {5, -5}, {0, 5}}, true);
    Object* potato = make("potato", {0, 0});
    box(potato, {2, 2}, false);
    body(potato, "dynamic", 1);
    // An object kept across scene loads is included because the reset has to free its collider
    // too.
    Object::dontDestroyOnLoad(Object::create("keeper"));
    box(world::find("keeper"), {2, 2}, true);
    frames(3);
    // The plate and the keeper have no Rigidbody2D, yet each collider has a body in the Box2D
    // world, which makes three with the potato.
    ASSERT_EQ(physics::world().GetBodyCount(), 3);
    engine::reset();  // knows nothing of physics: component teardown must clean up
    EXPECT_EQ(physics::world().GetBodyCount(), 0);
    EXPECT_EQ(physics::touchingCount(), 0u);
    frames(3);  // and the system keeps working on an empty world
    EXPECT_EQ(physics::world().GetBodyCount(), 0);
}

TEST_F(BodyTest, PhysicsResetRebuildsWhatIsStillInTheScene) {
    Object* plate = make("plate", {0, 0});
    box(plate, {10, 10}, true);
    Object* potato = make("potato", {0, 0});
    box(potato, {2, 2}, false);
    frames(3);
    physics::reset();  // contacts forgotten without callbacks
    EXPECT_EQ(physics::world().GetBodyCount(), 0);
    frames(3);
    EXPECT_EQ(physics::world().GetBodyCount(), 2);
    // One enter from before the reset and one from the rebuilt world. There is no exit between
    // them, so a listener that pairs the two cannot rely on it across physics::reset().
    EXPECT_EQ(countOf("potato", "enter", "plate"), 2);
    EXPECT_EQ(countOf("potato", "exit"), 0);
    // Freed after a physics reset: nothing of the old world is touched.
    Object::destroy(potato);
    physics::reset();
    frames(2);
    // Only the plate is rebuilt, since the potato was destroyed.
    EXPECT_EQ(physics::world().GetBodyCount(), 1);
}

// ---------------------------------------------------------------------------- scene data

struct PhysTestTarget : Component {
    std::vector<std::string> heard;
    void OnTriggerEnter(Object& other) override { heard.push_back("enter " + other.name); }
    void OnTriggerExit(Object& other) override { heard.push_back("exit " + other.name); }
};
// Makes the type known by name, so that the scene data below can list it as a component.
ENG_COMPONENT(PhysTestTarget) {}

TEST_F(BodyTest, CollidersAndBodiesComeFromSceneData) {
    write("scenes/Wash.json", R"({"objects": [
      {"name": "Canvas", "scale": [0.1, 0.1], "children": [
        {"name": "water", "position": [0, 0, 0], "components": [
          {"type": "PolygonCollider2D", "isTrigger": true,
           "points": [[-100, -50], [100, -50], [100, 50], [-100, 50]]},
          {"type": "Rigidbody2D", "bodyType": "static"},
          {"type": "PhysTestTarget"}]},
        {"name": "potato_0", "position": [300, 0, 0], "components": [
          {"type": "BoxCollider2D", "size": [150, 110], "offset": [0, 5]},
          {"type": "Rigidbody2D", "bodyType": "kinematic", "gravityScale": 0}]},
        {"name": "odd", "position": [0, 900, 0], "components": [
          {"type": "Rigidbody2D", "bodyType": "wobbly", "gravityScale": 0},
          {"type": "PolygonCollider2D", "points": [[0, 0], [10, 0]]}]}
      ]}]})");
    // Opened before the scene loads, so that it catches the lines about bad input.
    log::Capture logs;
    ASSERT_TRUE(scenes::activateNow("Wash"));
    frames(3);
    Object* potato = world::findPath("Canvas/potato_0");
    ASSERT_NE(potato, nullptr);
    auto* collider = potato->getComponent<BoxCollider2D>();
    ASSERT_NE(collider, nullptr);
    // The size stays in local units as written; the canvas scale of 0.1 is not folded into it.
    EXPECT_EQ(collider->size, (Vec2{150, 110}));
    EXPECT_EQ(potato->getComponent<Rigidbody2D>()->type(), BodyType::Kinematic);
    auto* target = world::findPath("Canvas/water")->getComponent<PhysTestTarget>();
    // At x = 300 with a width of 150 the potato's left edge is at 225, clear of the water's right
    // edge at 100.
    EXPECT_TRUE(target->heard.empty());
    potato->transform().setLocalPosition({160, 0, 0});  // its left edge 85: inside the water
    frames(3);
    // Kinematic against static: the overlap is reported although neither body is dynamic.
    EXPECT_EQ(target->heard, (std::vector<std::string>{"enter potato_0"}));

    // Bad input: one line each, and the scene goes on.
    EXPECT_EQ(logs.count("unknown bodyType \"wobbly\""), 1u);
    EXPECT_EQ(logs.count("PolygonCollider2D on Canvas/odd: 2 points"), 1u);
    Object* odd = world::findPath("Canvas/odd");
    // Two points make no polygon, so the component exists without a shape.
    EXPECT_FALSE(odd->getComponent<PolygonCollider2D>()->hasShape());
    EXPECT_EQ(odd->transform().position().y, 90);  // "wobbly" reads as dynamic, gravity 0
}

}  // namespace
