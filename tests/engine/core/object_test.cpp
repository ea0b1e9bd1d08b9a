/*
 * Checks the object tree: transforms combined through parents, reparenting, sibling order, look-up
 * by name, path and tag, and removal at the end of a frame. Transform and tree changes are read
 * back at once, with no frame in between, whereas a destroyed object lingers until
 * world::flushDestroyed() runs. The last test stands apart: it works in a child process without
 * the fixture and checks how the program exits while objects remain.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/core/engine.hpp"
#include "engine/core/object.hpp"
#include "engine/core/registry.hpp"
#include "engine/core/world.hpp"
#include "engine_fixture.hpp"

using namespace eng;

namespace {

class ObjectTest : public testing_support::EngineTest {};

void expectNear(Vec3 a, Vec3 b, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

TEST_F(ObjectTest, WorldPositionFollowsRotatedScaledParents) {
    Object* parent = Object::create("parent");
    parent->transform().setLocalPosition({100, 50, 0});
    parent->transform().setLocalEulerAngles({0, 0, 90});
    parent->transform().setLocalScale({2, 2, 1});
    Object* child = Object::create("child", parent);
    child->transform().setLocalPosition({10, 0, 5});
    // Scale, rotate, then move: (10, 0, 5) becomes (20, 0, 5), then (0, 20, 5) after the 90 degree
    // turn, then (100, 70, 5).
    expectNear(child->transform().position(), {100, 70, 5});
    expectNear(child->transform().eulerAngles(), {0, 0, 90});
    expectNear(child->transform().lossyScale(), {2, 2, 1});

    child->transform().setPosition({90, 50, 0});
    // The same steps undone: the offset (-10, 0, 0) turned back by 90 degrees is (0, 10, 0), and
    // halved by the scale it is (0, 5, 0).
    expectNear(child->transform().localPosition(), {0, 5, 0});
    expectNear(child->transform().position(), {90, 50, 0});
}

TEST_F(ObjectTest, ReparentingKeepsWorldValuesOrLocalValues) {
    Object* a = Object::create("a");
    a->transform().setLocalPosition({10, 10, 0});
    a->transform().setLocalEulerAngles({0, 0, 30});
    a->transform().setLocalScale({0.5f, 0.5f, 1});
    Object* b = Object::create("b");
    b->transform().setLocalPosition({20, 0, 0});
    b->transform().setLocalEulerAngles({0, 0, 10});

    // Local values are worked out anew: under a parent scaled by 0.5 and turned by 30 degrees, b
    // needs a local scale of 2 in x and y and a local rotation of -20.
    b->setParent(a);  // keeps world values
    expectNear(b->transform().position(), {20, 0, 0});
    expectNear(b->transform().eulerAngles(), {0, 0, 10});
    expectNear(b->transform().lossyScale(), {1, 1, 1});

    Object* c = Object::create("c");
    c->transform().setLocalPosition({4, 0, 0});
    c->setParent(a, false);  // keeps local values
    expectNear(c->transform().localPosition(), {4, 0, 0});
    EXPECT_EQ(c->parent(), a);

    b->setParent(nullptr);
    expectNear(b->transform().position(), {20, 0, 0});
    EXPECT_EQ(b->parent(), nullptr);
}

TEST_F(ObjectTest, SiblingOrderAndPathLookUp) {
    Object* root = Object::create("progress");
    for (int i = 1; i <= 3; ++i) Object::create("tick" + std::to_string(i), root);
    Object* tick3 = root->find("tick3");
    ASSERT_NE(tick3, nullptr);
    EXPECT_EQ(tick3->siblingIndex(), 2);
    // The order goes from tick1, tick2, tick3 to tick3, tick1, tick2; the move to index 5 below
    // leaves tick3, tick2, tick1.
    tick3->setAsFirstSibling();
    EXPECT_EQ(root->child(0), tick3);
    EXPECT_EQ(root->child(1)->name, "tick1");
    root->child(1)->setSiblingIndex(5);  // clamped to the end
    EXPECT_EQ(root->child(2)->name, "tick1");

    EXPECT_EQ(world::findPath("progress/tick3"), tick3);
    EXPECT_EQ(world::findPath("progress/none"), nullptr);
    EXPECT_EQ(tick3->path(), "progress/tick3");
}

TEST_F(ObjectTest, FindByNameSeesActiveObjectsAndSurvivorsByTagToo) {
    Object* keep = Object::create("nullObj");
    Object::dontDestroyOnLoad(keep);
    Object* hidden = Object::create("hidden");
    hidden->setActive(false);
    Object* a = Object::create("item");
    a->tag = "food";
    Object* b = Object::create("item2", a);
    b->tag = "food";

    EXPECT_EQ(world::find("nullObj"), keep);
    EXPECT_EQ(world::find("hidden"), nullptr);
    EXPECT_EQ(world::find("hidden", true), hidden);
    EXPECT_EQ(world::findWithTag("food").size(), 2u);
    // Takes item2 out as well, though its own flag is untouched, because it sits under a.
    a->setActive(false);
    EXPECT_EQ(world::findWithTag("food").size(), 0u);
}

TEST_F(ObjectTest, DestroyedObjectIsStillFoundUntilTheEndOfItsFrame) {
    Object* slot = Object::create("slot");
    Ref<Object> ref(slot);
    frame();
    Object::destroy(slot);
    EXPECT_TRUE(slot->isDestroyed());
    EXPECT_EQ(world::find("slot"), slot);
    EXPECT_TRUE(ref);
    world::flushDestroyed();  // what the end of the frame does
    EXPECT_EQ(world::find("slot"), nullptr);
    EXPECT_FALSE(ref);
    EXPECT_THROW(ref->name, MissingReference);
}

TEST_F(ObjectTest, ParentingUnderOwnDescendantIsRefused) {
    log::Capture logs;
    Object* a = Object::create("a");
    Object* b = Object::create("b", a);
    // Accepting this would make a and b each other's parent, a loop that a walk up the tree could
    // never leave.
    a->setParent(b);
    EXPECT_EQ(a->parent(), nullptr);
    EXPECT_EQ(b->parent(), a);
    EXPECT_EQ(logs.lines().size(), 1u);
}

struct ExitProbe : Component {
    int n = 0;
};

ENG_COMPONENT(ExitProbe) { t.field("n", &ExitProbe::n); }

// A program that ends with objects still in its scenes (tools, benchmarks, an early exit) must
// end cleanly. The scenes are made before the lists their components unregister from, which
// would otherwise be destroyed first; the sanitizer builds see the difference.
TEST(ObjectExitTest, AProgramThatExitsWithObjectsStillInItsScenesEndsCleanly) {
    // The threadsafe style starts the test binary again for the child instead of only forking, so
    // statics are built there from scratch.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // std::exit runs the destructors of statics, which is the part under test. By then the child
    // holds a survivor, an original and two copies that never saw a frame, while an earlier copy
    // was already removed by the step.
    EXPECT_EXIT(
        {
            (void)world::activeScene();
            (void)world::persistentScene();
            Object* kept = Object::create("kept");
            kept->addComponent<ExitProbe>();
            Object::dontDestroyOnLoad(kept);
            Object* original = Object::create("original");
            original->addComponent<ExitProbe>()->n = 3;
            Object* copy = Object::instantiate(*original);
            Object::destroy(copy);
            engine::step(1.0f / 60);
            Object::instantiate(*original);
            Object::instantiate(*original);
            std::exit(0);
        },
        testing::ExitedWithCode(0), "");
}

}  // namespace
