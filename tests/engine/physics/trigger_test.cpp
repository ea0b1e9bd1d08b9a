// Trigger contacts as the game uses them: an item dragged across a target, named by object.
#include <gtest/gtest.h>

#include <cmath>
#include <utility>

#include "engine/core/log.hpp"
#include "engine/core/object.hpp"
#include "engine/core/world.hpp"
#include "physics_fixture.hpp"

using namespace eng;
using namespace physics_test;

namespace {

// Drives trigger contacts through whole engine frames and compares what the recorders heard with
// what the geometry predicts. The tests place objects by transform or by body, let physics steps
// run, then check enter, stay and exit on the two sides, often down to the step number. Later
// groups change colliders at run time, end contacts from Update, alter the world from inside
// callbacks, and move bodies far between two steps. Table-driven tests mostly rebuild the fixture
// for each case, because the hits and the step counter are globals shared by every recorder.
enum class Body { None, Kinematic, Floating, Falling, Static, Unsimulated };

// Body::None adds no Rigidbody2D at all, so getComponent finds none on such an object and callers
// have to move it by its transform. The helper hands back the new body so that the last case can
// also switch off its simulation.
void giveBody(Object* o, Body b) {
    auto add = [o](const char* type, float gravity) {
        auto* rb = o->addComponent<Rigidbody2D>();
        rb->bodyType = type;
        rb->gravityScale = gravity;
        return rb;
    };
    switch (b) {
        case Body::None: break;
        case Body::Kinematic: add("kinematic", 1); break;
        case Body::Floating: add("dynamic", 0); break;
        case Body::Falling: add("dynamic", 1); break;
        case Body::Static: add("static", 1); break;
        case Body::Unsimulated: add("dynamic", 0)->simulated = false; break;
    }
}

// The plate: a flattened octagon 24 wide at its middle band (|y| <= 2), 20 at top and bottom.
// Notched, it has a dent in its top edge (down to y = 3), so it is cut into several pieces.
std::vector<Vec2> plateOutline(float k, bool notched = false) {
    // The corners run counterclockwise from the lower left, and k scales them all. The notch has
    // to be inserted between (10, 4) and (-10, 4) to keep that order; its point (0, 3) turns
    // inwards, which makes the outline concave.
    std::vector<Vec2> p = {{-10, -4}, {10, -4}, {12, -2}, {12, 2}, {10, 4}};
    if (notched) p.insert(p.end(), {{4, 4}, {0, 3}, {-4, 4}});
    p.insert(p.end(), {{-10, 4}, {-12, 2}, {-12, -2}});
    for (auto& v : p) v = v * k;
    return p;
}

// One drag setup and whether it should report. Local sizes and positions are divided by canvas, so
// the parent's scale brings them back to the size asked for by world; the two can then vary
// independently. A case with reports false must leave both objects' hit lists empty.
struct DragCase {
    const char* name;
    Body item;
    bool itemTrigger;
    Body target;
    bool targetTrigger;
    float world;   // multiplies every world size (1: cooking scene units, 40: overlay pixels)
    float canvas;  // scale of the parent both objects sit under
    bool reports;
    bool notched = false;
};

class DragTest : public PhysicsTest {};

// Drags the item along x past the plate, noting where it was at each physics step, then works out
// from those positions which callback each step owed. The complete lists are compared on both
// sides, so a doubled, missing or late hit fails, as does one in the wrong step.
TEST_F(DragTest, BeginOnceStayEveryStepEndOnceOnBothSides) {
    const DragCase cases[] = {
        {"plain trigger item, plain plate", Body::None, true, Body::None, false, 1, 1, true},
        {"plate in pieces", Body::None, true, Body::None, false, 1, 1, true, true},
        {"plain item, trigger plate", Body::None, false, Body::None, true, 1, 1, true},
        {"kinematic item on a 0.1 canvas", Body::Kinematic, false, Body::None, true, 1, 0.1f,
         true},
        {"floating body over a static plate", Body::Floating, true, Body::Static, false, 1, 1,
         true},
        {"falling body held by the drag", Body::Falling, true, Body::None, true, 1, 0.1f, true},
        {"plain item over a kinematic plate", Body::None, true, Body::Kinematic, false, 1, 1,
         true},
        {"overlay in pixels", Body::None, true, Body::Static, false, 40, 1, true, true},
        {"static over static: no moving side", Body::Static, true, Body::Static, true, 1, 1,
         false},
        {"two solid colliders", Body::None, false, Body::None, false, 1, 1, false},
        {"item not simulated", Body::Unsimulated, true, Body::None, true, 1, 1, false},
    };
    for (const DragCase& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        // With a canvas scale of 0.1 the plate's local x is 7 / 0.1 = 70, which lands at world x
        // 7. In the overlay case, where a unit is 40, it lands at 280.
        const float w = c.world, s = c.canvas;
        Object* canvas = Object::create("Canvas");
        canvas->transform().setLocalScale({s, s, 1});
        const float plateX = 7 * w;
        Object* plate = make("plate", {plateX / s, 0}, canvas);
        polygon(plate, plateOutline(w / s, c.notched), c.targetTrigger);
        giveBody(plate, c.target);
        Object* item = make("potato", {-40 * w / s, 0}, canvas);
        box(item, {6 * w / s, 4 * w / s}, c.itemTrigger);
        giveBody(item, c.item);
        auto* rb = item->getComponent<Rigidbody2D>();

        std::vector<float> xs;  // the item's world x in each physics step
        // Sampled by step, not by frame, since the two need not match one to one. The counter runs
        // just before the physics system, so this is the place that step works from. The lambda
        // refers to locals of this pass; the next TearDown clears it before any further frame
        // runs.
        counter.onStep = [&] { xs.push_back(item->transform().position().x); };
        // The 1.7 stride keeps samples off the edges, which lie at x = -8 and x = 22 when w is 1.
        // The item is first inside at -7.7, last inside at 21.2 and outside again at 22.9.
        for (float x = -40 * w; x <= 40 * w; x += 1.7f * w) {
            if (c.item == Body::Falling) {
                rb->setPosition({x, 0});  // what the game's drag does with a body
                // Clearing the velocity on every frame stops gravity from building up speed during
                // the drag.
                rb->setVelocity({0, 0});
            } else {
                item->transform().setPosition({x, 0, 0});
            }
            frame();
        }
        frames(10);

        std::vector<Hit> wantItem, wantPlate;
        bool before = false;
        for (size_t k = 0; k < xs.size(); ++k) {
            // The two overlap while their centres are less than 15 units apart: half the plate's
            // 24 plus half the item's 6. The item is 4 high and centred on y = 0, so it meets the
            // plate exactly at its widest band.
            float gap = std::fabs(std::fabs(xs[k] - plateX) - 15 * w);
            // Too close to an edge, rounding or collision tolerance could decide the contact, and
            // the prediction below would mean nothing.
            ASSERT_GT(gap, 0.1f * w) << "a sampled position sits on the edge";
            bool now = std::fabs(xs[k] - plateX) < 15 * w;
            // A null kind means outside both now and before, when no callback is due.
            const char* kind = now && !before ? "enter" : now ? "stay" : before ? "exit" : nullptr;
            // Updated before the early continue, so the next sample compares with this one
            // whatever happens below.
            before = now;
            if (!kind || !c.reports) continue;
            // Steps count from 1 while xs starts at 0: the counter is raised before onStep stores
            // the position, so xs[0] belongs to step 1.
            wantItem.push_back({static_cast<int>(k) + 1, "potato", kind, "plate"});
            wantPlate.push_back({static_cast<int>(k) + 1, "plate", kind, "potato"});
        }
        if (c.reports) {
            // Guards against a drag that never met the plate, where two empty lists would compare
            // equal.
            ASSERT_GT(wantItem.size(), 10u);
        }
        EXPECT_EQ(hitsOf("potato"), wantItem);
        EXPECT_EQ(hitsOf("plate"), wantPlate);
    }
}

// Bodies placed by their transforms stand still; Box2D would put them to sleep after half a
// second and then report nothing.
TEST_F(DragTest, StillBodiesKeepReporting) {
    const struct {
        const char* name;
        Body item, target;
    } cases[] = {
        {"plain item, plain plate", Body::None, Body::None},
        {"floating body, static plate", Body::Floating, Body::Static},
        {"kinematic body, plain plate", Body::Kinematic, Body::None},
        {"plain item, kinematic plate", Body::None, Body::Kinematic},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        Object* plate = make("plate", {0, 0});
        polygon(plate, plateOutline(1), true);
        giveBody(plate, c.target);
        Object* item = make("potato", {-40, 0});
        box(item, {6, 4}, false);
        giveBody(item, c.item);

        // Rest has to outlast Box2D's half second before the item moves, both here and later on
        // the plate, or falling asleep could not show up.
        engine::runUntil(2.0, dt);  // still, away from the plate
        EXPECT_TRUE(hits.empty());
        item->transform().setPosition({0, 1, 0});
        nextStep();
        EXPECT_EQ(countOf("potato", "enter", "plate"), 1);
        EXPECT_EQ(countOf("plate", "enter", "potato"), 1);

        // Taken after the step that gave the enter, so every later step must add exactly one stay
        // on each side.
        int entered = counter.steps;
        engine::runUntil(4.5, dt);  // still, on the plate
        int stays = counter.steps - entered;
        EXPECT_EQ(countOf("potato", "stay"), stays);
        EXPECT_EQ(countOf("plate", "stay"), stays);

        item->transform().setPosition({40, 0, 0});
        nextStep();
        EXPECT_EQ(countOf("potato", "exit", "plate"), 1);
        EXPECT_EQ(countOf("plate", "exit", "potato"), 1);
    }
}

// A drop judged between steps: the contact pass with no time passing reports where the item
// lies now, moves nothing, and the next step does not report the same contact as new.
TEST_F(DragTest, TouchingNowReportsWhereTheItemLiesBetweenSteps) {
    const struct {
        const char* name;
        Body item;
    } cases[] = {{"plain item", Body::None}, {"floating body", Body::Floating}, {"falling body", Body::Falling}};
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        Object* plate = make("plate", {0, 0});
        polygon(plate, plateOutline(1), true);
        giveBody(plate, Body::Static);
        Object* item = make("potato", {-40, 0});
        box(item, {6, 4}, true);
        giveBody(item, c.item);
        // An item with a body is placed through the body and its velocity cleared, while a plain
        // one is placed by its transform. It is called after a completed step, so the physics pass
        // has not yet seen the new place.
        auto onThePlate = [item] {  // as the game's drag puts it there
            if (auto* rb = item->getComponent<Rigidbody2D>()) {
                rb->setPosition({0, 1});
                rb->setVelocity({0, 0});
            } else {
                item->transform().setPosition({0, 1, 0});
            }
        };
        nextStep();
        onThePlate();
        int steps = counter.steps;
        physics::touchNow();
        EXPECT_EQ(counter.steps, steps) << "no step taken";
        EXPECT_EQ(countOf("potato", "enter", "plate"), 1);
        EXPECT_EQ(countOf("plate", "enter", "potato"), 1);
        EXPECT_NEAR(item->transform().position().x, 0, 1e-4);
        EXPECT_NEAR(item->transform().position().y, 1, 1e-4) << "nothing fell meanwhile";
        // The contact is already known, so this pass gives a stay and not a second enter. The step
        // below adds another, which is where the minimum of two stays comes from.
        physics::touchNow();
        onThePlate();
        nextStep();
        EXPECT_EQ(countOf("potato", "enter", "plate"), 1) << "one enter, then stays";
        EXPECT_GE(countOf("potato", "stay", "plate"), 2);
    }
}

// ------------------------------------------------------------------------ run-time changes

class ChangeTest : public PhysicsTest {
protected:
    // The water spans -5 to 5 and the solid potato 18 to 22, so they start apart, and only the
    // water being a trigger lets a later overlap report.
    void SetUp() override {
        PhysicsTest::SetUp();
        water = make("water", {0, 0});
        box(water, {10, 10}, true);
        potato = make("potato", {20, 0});
        collider = box(potato, {4, 4}, false);
        frames(3);
    }
    bool touching() { return rec(potato).touching.count("water") > 0; }

public:
    // Public because the lambdas in the test below reach these through a ChangeTest reference, and
    // C++ does not give a derived test class access to protected members that way.
    Object* water = nullptr;
    Object* potato = nullptr;
    BoxCollider2D* collider = nullptr;
};

// The changes add up: each row starts from what the row before left, so their order matters. At
// width 32 the potato's left edge is at 20 - 16 = 4, inside the water's edge at 5. An offset of
// -14 puts it at 4 to 8, and raising that by 9 lifts its bottom to y = 7, above the water's top at
// 5. One row writes the field without the setter and must work the same.
TEST_F(ChangeTest, SizeOffsetAndTriggerChangesTakeEffectAtTheNextStep) {
    ASSERT_FALSE(touching());
    const struct {
        const char* name;
        std::function<void(ChangeTest&)> change;
        bool touchingAfter;
    } steps[] = {
        {"grow to reach the water", [](ChangeTest& t) { t.collider->setSize({32, 4}); }, true},
        {"shrink back", [](ChangeTest& t) { t.collider->setSize({4, 4}); }, false},
        {"offset towards it", [](ChangeTest& t) { t.collider->setOffset({-14, 0}); }, true},
        {"offset up past it", [](ChangeTest& t) { t.collider->setOffset({-14, 9}); }, false},
        {"field written directly", [](ChangeTest& t) { t.collider->offset = {-14, 0}; }, true},
        {"water stops being a trigger",
         [](ChangeTest& t) { t.water->getComponent<BoxCollider2D>()->setTrigger(false); }, false},
        {"potato becomes one", [](ChangeTest& t) { t.collider->setTrigger(true); }, true},
        {"scaled down to nothing",
         [](ChangeTest& t) { t.potato->transform().setLocalScale({0, 0, 1}); }, false},
        {"scaled back", [](ChangeTest& t) { t.potato->transform().setLocalScale({1, 1, 1}); },
         true},
    };
    for (auto& s : steps) {
        SCOPED_TRACE(s.name);
        s.change(*this);
        nextStep();
        EXPECT_EQ(touching(), s.touchingAfter);
        // The pair counts as one contact, although both objects record it.
        EXPECT_EQ(physics::touchingCount(), s.touchingAfter ? 1u : 0u);
    }
    // Every change was one begin or one end; nothing doubled.
    EXPECT_EQ(countOf("potato", "enter"), 5);
    // Enters come from growing, the first offset, the direct write, the potato becoming a trigger
    // and the scale coming back. The four rows between them that expect no touch each give an
    // exit.
    EXPECT_EQ(countOf("potato", "exit"), 4);
}

// ------------------------------------------------------------------------ ends of contacts

// Runs game code once, in the Update phase of the next frame (after that frame's steps).
struct Actor : Component {
    std::function<void()> todo;
    void Update() override {
        // The function is taken out and the field emptied before the call, so a later Update finds
        // nothing to run.
        if (todo) std::exchange(todo, nullptr)();
    }
};

class EndingTest : public PhysicsTest {};

// Who hears the exit depends on what was removed. Losing only a collider leaves both objects able
// to listen, while an object that is deactivated or destroyed, itself or through its parent, hears
// nothing and the other side does. Deactivating and then destroying must still give the survivor a
// single exit.
TEST_F(EndingTest, LeavingTheWorldEndsTheContactOnceForWhoRemains) {
    const struct {
        const char* name;
        std::function<void(Object* potato, Object* plate)> end;
        bool potatoHears, plateHears;
    } cases[] = {
        {"potato's collider destroyed",
         [](Object* p, Object*) { Object::destroy(p->getComponent<BoxCollider2D>()); }, true,
         true},
        {"potato's collider disabled",
         [](Object* p, Object*) { p->getComponent<BoxCollider2D>()->setEnabled(false); }, true,
         true},
        {"potato deactivated", [](Object* p, Object*) { p->setActive(false); }, false, true},
        {"potato destroyed", [](Object* p, Object*) { Object::destroy(p); }, false, true},
        {"potato deactivated, then destroyed",
         [](Object* p, Object*) {
             p->setActive(false);
             Object::destroy(p);
         },
         false, true},
        {"plate destroyed", [](Object*, Object* t) { Object::destroy(t); }, true, false},
        {"plate's parent deactivated", [](Object*, Object* t) { t->parent()->setActive(false); },
         true, false},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        // The plate sits under a parent so that one case can switch it off through an ancestor.
        Object* table = Object::create("table");
        Object* plate = make("plate", {0, 0}, table);
        polygon(plate, plateOutline(1), true);
        Object* potato = make("potato", {3, 0});
        box(potato, {6, 4}, false);
        frames(3);
        ASSERT_EQ(countOf("potato", "enter", "plate"), 1);

        // The lambda holds references to this pass's locals, which is fine because the very next
        // frame runs it and empties it.
        Object::create("game")->addComponent<Actor>()->todo = [&] { c.end(potato, plate); };
        frame();  // acts in this frame's Update; the exit comes before the frame ends
        EXPECT_EQ(countOf("potato", "exit", "plate"), c.potatoHears ? 1 : 0);
        EXPECT_EQ(countOf("plate", "exit", "potato"), c.plateHears ? 1 : 0);
        // Hits are counted only after the frame that ended the contact, since its steps came
        // before Update and may have added stays.
        size_t seen = hits.size();
        frames(10);
        EXPECT_EQ(hits.size(), seen) << "nothing after the end";
        EXPECT_EQ(physics::touchingCount(), 0u);
    }
}

// Breaks the contact twice, first through the collider and then through the whole object. The
// plate's side is read because the plate stays active throughout and can hear every begin and end.
// Stays are dropped, as their number depends on how many steps ran.
TEST_F(EndingTest, ReenabledColliderBeginsAgain) {
    Object* plate = make("plate", {0, 0});
    polygon(plate, plateOutline(1), true);
    Object* potato = make("potato", {3, 0});
    auto* c = box(potato, {6, 4}, false);
    frames(3);
    c->setEnabled(false);
    frame();
    c->setEnabled(true);
    frames(3);
    potato->setActive(false);
    frame();
    potato->setActive(true);
    frames(3);
    std::vector<std::string> kinds;
    for (auto& h : hitsOf("plate"))
        if (h.kind != "stay") kinds.push_back(h.kind);
    EXPECT_EQ(kinds, (std::vector<std::string>{"enter", "exit", "enter", "exit", "enter"}));
}

// ------------------------------------------------------------------- callbacks that change things

struct Reaction : Component {
    // Each function is handed its own Reaction, so a callback can reach its object and start
    // routines without capturing anything. An empty function does nothing, which lets tests add
    // bare Reactions as fillers.
    std::function<void(Reaction&, Object&)> onEnter, onExit;
    void OnTriggerEnter(Object& other) override {
        if (onEnter) onEnter(*this, other);
    }
    void OnTriggerExit(Object& other) override {
        if (onExit) onExit(*this, other);
    }
};

// Suspends until the next fixed step and then finishes, so a routine started inside a callback is
// still pending when that callback returns.
eng::Routine waitAStep() { co_await eng::nextFixedStep(); }

class CallbackTest : public PhysicsTest {
protected:
    // The pot ends up with a recorder on either side of the reaction in the order they were added,
    // so each pot callback shows up twice in the hits and each potato callback once. The potato
    // starts at 40, well clear of the pot's edge at 10.
    void SetUp() override {
        PhysicsTest::SetUp();
        pot = make("pot", {0, 0});
        box(pot, {20, 20}, true);
        reaction = pot->addComponent<Reaction>();
        pot->addComponent<Recorder>();  // a second recorder, after the reaction
        potato = make("potato", {40, 0});
        box(potato, {4, 4}, false);
        frames(2);
    }
    void dropIn() {
        potato->transform().setPosition({2, 0, 0});
        frames(5);
    }
    Object* pot = nullptr;
    Object* potato = nullptr;
    Reaction* reaction = nullptr;
};

// The potato is destroyed while its enter is being delivered. Both pot recorders must still get
// the enter and a matching exit, while the potato, being gone, hears no exit.
TEST_F(CallbackTest, DestroyingTheOtherObjectEndsItForTheSurvivor) {
    reaction->onEnter = [](Reaction&, Object& other) { Object::destroy(&other); };
    dropIn();
    EXPECT_EQ(countOf("pot", "enter", "potato"), 2);  // both recorders on the pot
    EXPECT_EQ(countOf("pot", "exit", "potato"), 2);
    EXPECT_EQ(countOf("potato", "exit"), 0);
    EXPECT_EQ(world::find("potato"), nullptr);
}

TEST_F(CallbackTest, DisablingOwnColliderInsideEnterEndsItWithinTheStep) {
    reaction->onEnter = [](Reaction& self, Object&) {
        self.object().getComponent<BoxCollider2D>()->setEnabled(false);
    };
    // Moved by hand and stepped once, not through dropIn, so that counter.steps still names the
    // step in which both hits must have arrived.
    potato->transform().setPosition({2, 0, 0});
    nextStep();
    // The potato still hears the begin it was due, then the end, all in one step.
    std::vector<Hit> want = {{counter.steps, "potato", "enter", "pot"},
                             {counter.steps, "potato", "exit", "pot"}};
    EXPECT_EQ(hitsOf("potato"), want);
    frames(5);
    EXPECT_EQ(hitsOf("potato"), want);
}

TEST_F(CallbackTest, AContactEndedBeforeItsBeginWasDeliveredStaysSilent) {
    // Starts on top of the potato, but both are solid, so that overlap reports nothing and cannot
    // fill the carrot's list.
    Object* carrot = make("carrot", {40, 0});
    box(carrot, {4, 4}, false);
    frames(2);
    // Both land in the same step; the pot closes on the first one it hears about.
    reaction->onEnter = [](Reaction& self, Object&) {
        self.object().getComponent<BoxCollider2D>()->setEnabled(false);
    };
    potato->transform().setPosition({2, 0, 0});
    carrot->transform().setPosition({-2, 0, 0});
    frames(5);
    // The checks rely on the potato's contact being delivered before the carrot's. The carrot's
    // begin is then dropped, and with no begin delivered it gets no exit either.
    EXPECT_EQ(countOf("potato", "enter"), 1);
    EXPECT_EQ(countOf("potato", "exit"), 1);
    EXPECT_TRUE(hitsOf("carrot").empty());
}

// Reparents, adds components and starts a routine from within one enter, then checks that the
// contact carries on as normal. The added Reactions have no functions set, so they cannot repeat
// the changes.
TEST_F(CallbackTest, ReparentingAddingComponentsAndRoutinesInsideCallbacks) {
    reaction->onEnter = [](Reaction& self, Object& other) {
        other.setParent(&self.object());
        other.addComponent<Reaction>();  // grows the list being called on the other side
        self.object().addComponent<Reaction>();  // and on this side, mid-call
        self.startRoutine("settle", waitAStep());
    };
    reaction->onExit = [](Reaction&, Object& other) { Object::destroy(&other); };
    dropIn();
    ASSERT_EQ(potato->parent(), pot);
    EXPECT_FLOAT_EQ(potato->transform().position().x, 2);
    EXPECT_EQ(countOf("potato", "enter", "pot"), 1);
    EXPECT_GT(countOf("potato", "stay", "pot"), 0);
    // The potato moves to world x 102, and the pot now spans 90 to 110.
    pot->transform().setPosition({100, 0, 0});  // the child rides along: still inside
    frames(3);
    EXPECT_EQ(countOf("pot", "exit"), 0);
    // Local 40 under a pot at 100 is world 140, so the contact ends and onExit destroys the
    // potato.
    potato->transform().setLocalPosition({40, 0, 0});
    frames(3);
    EXPECT_EQ(countOf("pot", "exit", "potato"), 2);
    // The potato still hears its own exit, although the pot's reaction to that same exit destroys
    // it.
    EXPECT_EQ(countOf("potato", "exit", "pot"), 1);
    EXPECT_EQ(world::find("potato"), nullptr);
}

// The exception must stop at the callback that threw it: the recorders on both sides of it get
// their enter, and the contact goes on to give stays.
TEST_F(CallbackTest, AThrowingCallbackIsOneLogLine) {
    reaction->onEnter = [](Reaction&, Object&) { throw MissingReference("missing reference"); };
    log::Capture logs;
    dropIn();
    EXPECT_EQ(logs.count("OnTriggerEnter"), 1u);
    EXPECT_EQ(countOf("pot", "enter", "potato"), 2);  // the recorder after it still hears
    EXPECT_GT(countOf("pot", "stay", "potato"), 0);
}

}  // namespace

namespace {

class SweepTest : public PhysicsTest {};

// At neither end of its jump does the blade overlap the line, so only a sweep between the two
// places can find the contact. In the slanted case it meets x = 0 a quarter of the way along, at y
// = 3 - 1.5 = 1.5, within the line's reach of 5. At y = 7 its lower edge is 6.5 and passes above.
TEST_F(SweepTest, AContinuousBodyMovedFarBetweenStepsTouchesWhatItPassedOver) {
    // A blade 2 × 1 jumps between two steps; the line, 1 wide and 10 high, stands at x = 0.
    const struct {
        const char* name;
        bool continuous;
        Vec2 from, to;
        bool bladeTrigger, lineTrigger;
        bool touches;
    } cases[] = {
        {"across, continuous", true, {-10, 0}, {10, 0}, true, false, true},
        {"across, the line the trigger", true, {10, 3}, {-30, -3}, false, true, true},
        {"across, not continuous", false, {-10, 0}, {10, 0}, true, false, false},
        {"stops short", true, {-10, 0}, {-3, 0}, true, false, false},
        {"beside the line", true, {-10, 7}, {10, 7}, true, false, false},
        {"neither a trigger", true, {-10, 0}, {10, 0}, false, false, false},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        Object* blade = make("blade", c.from);
        box(blade, {2, 1}, c.bladeTrigger);
        body(blade, "kinematic")->continuous = c.continuous;
        Object* line = make("line", {0, 0});
        box(line, {1, 10}, c.lineTrigger);
        // Gives the body a step at its starting place, so that the jump falls between two steps.
        nextStep();
        blade->transform().setPosition({c.to.x, c.to.y, 0});
        nextStep();
        int stepped = counter.steps;
        nextStep();
        std::vector<Hit> expected;
        // A contact found by the sweep begins in the step of the jump and ends in the next,
        // because the blade is no longer on the line by then.
        if (c.touches)
            expected = {{stepped, "blade", "enter", "line"}, {stepped + 1, "blade", "exit", "line"}};
        EXPECT_EQ(hitsOf("blade"), expected);
        EXPECT_EQ(countOf("line", "enter"), c.touches ? 1 : 0);
    }
}

// The blade stops at -0.5 to 1.5, across the line's -0.5 to 0.5, so the sweep and the plain
// overlap both find the line in the same step. That must give one enter, and the next step a stay
// with no exit between.
TEST_F(SweepTest, AContinuousBodyThatEndsOnTheTriggerBeginsOnceAndStays) {
    Object* blade = make("blade", {-20, 0});
    box(blade, {2, 1}, true);
    body(blade, "kinematic")->continuous = true;
    Object* line = make("line", {0, 0});
    box(line, {1, 10}, false);
    nextStep();
    blade->transform().setPosition({0.5f, 0, 0});
    nextStep();
    int stepped = counter.steps;
    nextStep();
    EXPECT_EQ(hitsOf("blade"), (std::vector<Hit>{{stepped, "blade", "enter", "line"},
                                                 {stepped + 1, "blade", "stay", "line"}}));
}

}  // namespace
