// The coating scene, loaded from its real scene file and played with the pointer as a child
// would: each wing rubbed in the egg, rolled in the crumbs and laid on the plate; clumsily too;
// and the executable played through with the scene's script.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "app/game_run.hpp"
#include "cooking/scene_fixture.hpp"
#include "cooking/wings/step_wing_egg_bread.hpp"
#include "cooking/wings/wing_egg_bread.hpp"
#include "engine/core/object.hpp"
#include "engine/core/scenes.hpp"
#include "engine/core/world.hpp"
#include "engine/physics/physics.hpp"
#include "engine/time/clock.hpp"
#include "engine/ui/input.hpp"
#include "engine/ui/ui.hpp"

using namespace eng;
using game::wings::StepWingEggBread;
using game::wings::WingEggBread;

namespace wing2 {
namespace {

// Distance is taken over all three axes, but the failure text prints x and y alone, so two points
// that look equal in a failure message differ in z.
void expectNear(Vec3 a, Vec3 b, const char* what = "") {
    EXPECT_LT(Vec3::distance(a, b), 1e-3f)
        << what << ": (" << a.x << ", " << a.y << ") vs (" << b.x << ", " << b.y << ")";
}

// Holds plain pointers into the loaded scene, so they are good for that one loading. A test that
// activates the scene again has to call lookUp() again before touching them.
class CoatingScene : public testing_support::CookingSceneTest {
  protected:
    CoatingScene() : CookingSceneTest({.name = "Wing_2", .dataTag = "coat-data", .standIns = {}}) {}

    void SetUp() override {
        // A fatal assertion returns just from the function it stands in. The wrapper passes the
        // failure on, so lookUp() is not run on a scene that failed to load, and the test body is
        // skipped.
        ASSERT_NO_FATAL_FAILURE(CookingSceneTest::SetUp());
        ASSERT_NO_FATAL_FAILURE(lookUp());
    }
    void lookUp() {
        step = world::findPath("Canvas/steps")->getComponent<StepWingEggBread>();
        for (int i = 0; i < 3; ++i)
            wings[i] = world::findPath("Canvas/wing_" + std::to_string(i))->getComponent<WingEggBread>();
        eggBowl = world::findPath("Canvas/egg_bowl");
        crumbBowl = world::findPath("Canvas/crumb_bowl");
        plate = world::findPath("Canvas/plate");
        slider = world::findPath("Canvas/slider");
        finger = world::findPath("Canvas/finger");
        next = world::findPath("Canvas/next");
        ASSERT_TRUE(step && wings[0] && wings[1] && wings[2] && eggBowl && crumbBowl && plate && slider &&
                    finger && next);
    }

    // Pressed, rubbed in the egg until coated, into the crumbs and onto the plate.
    void coat(WingEggBread* w) {
        // The wing must be on its turn, with the button up. One unbroken hold carries it through
        // all the stages, and the state is checked at each stop, so a failure names the stage that
        // did not happen.
        hand.press(screenOf(w->object()));
        hand.moveTo(screenOf(*eggBowl), 20);
        ASSERT_EQ(w->state(), WingEggBread::shouldCoverEgg);
        // Rubbing goes in small portions so the loop ends as soon as the state changes. The limit
        // of 200 turns a coat that never completes into a failed assertion instead of a hang.
        for (int i = 0; i < 200 && w->state() == WingEggBread::shouldCoverEgg; ++i)
            hand.rub(screenOf(*eggBowl), 60, 2);
        ASSERT_EQ(w->state(), WingEggBread::hadCoverEgg);
        hand.moveTo(screenOf(*crumbBowl), 20);
        ASSERT_EQ(w->state(), WingEggBread::hadCoverBread);
        hand.moveTo(screenOf(*plate), 20);
        ASSERT_EQ(w->state(), WingEggBread::done);
        hand.release();
    }
    // Reads how far a coat has faded in: 0 is invisible, 1 is full. The layer is a child of the
    // wing found by name, and it must exist and carry an Image.
    float alpha(WingEggBread* w, const char* layer) const {
        return w->object().find(layer)->getComponent<Image>()->color.a;
    }

    StepWingEggBread* step = nullptr;
    WingEggBread* wings[3] = {};
    Object *eggBowl = nullptr, *crumbBowl = nullptr, *plate = nullptr, *slider = nullptr;
    Object *finger = nullptr, *next = nullptr;
};

TEST_F(CoatingScene, PlayedThroughFromTheRawWingsToTheNextScene) {
    WingEggBread* w = wings[0];
    Object& wing = w->object();
    EXPECT_EQ(w->state(), WingEggBread::shouldDo);
    EXPECT_EQ(wings[1]->state(), WingEggBread::wait);
    EXPECT_TRUE(finger->activeSelf());
    // This has to run before the wing moves, because the expected place is worked out from where
    // it lies now. A start at local (100, 50) gives (-180, 60): 280 less in x and 10 more in y.
    expectNear(w->donePos, wing.transform().localPosition() - Vec3{280, -10, 0}, "done place");

    // A waiting wing does not come along.
    Vec3 home1 = wings[1]->object().transform().position();
    hand.press(screenOf(wings[1]->object()));
    hand.moveTo(screenOf(*eggBowl));
    hand.release();
    expectNear(wings[1]->object().transform().position(), home1, "waits");
    // Position alone could not tell a refused press from a wing that was picked up and sprang home
    // on release. The missing pick-up sound shows the press was refused.
    EXPECT_EQ(count("sound button_down"), 0u);

    // Into the egg: it rests there when let go, and rubbing fades the egg coat in.
    hand.press(screenOf(wing));
    EXPECT_FALSE(finger->activeSelf());
    hand.moveTo(screenOf(*eggBowl), 20);
    ASSERT_EQ(w->state(), WingEggBread::shouldCoverEgg);
    EXPECT_TRUE(slider->activeSelf());
    hand.release();
    // World positions are compared here because the wing and the bowl are separate objects;
    // donePos is checked against the local position instead.
    expectNear(wing.transform().position(), eggBowl->transform().position(), "rests in the egg");
    hand.press(screenOf(wing));
    hand.rub(screenOf(*eggBowl), 60, 20);
    // A partial rub must leave the coat strictly between the two ends, which shows that it grows
    // with rubbing and does not appear on contact as the crumbs do.
    EXPECT_GT(alpha(w, "egg"), 0.1f);
    EXPECT_LT(alpha(w, "egg"), 1.0f);
    EXPECT_GE(count("loop spoon_mix"), 1u);
    for (int i = 0; i < 200 && w->state() == WingEggBread::shouldCoverEgg; ++i) hand.rub(screenOf(*eggBowl), 60, 2);
    ASSERT_EQ(w->state(), WingEggBread::hadCoverEgg);
    EXPECT_FLOAT_EQ(alpha(w, "egg"), 1.0f);
    EXPECT_FALSE(slider->activeSelf());
    // The button is still down here, so the balance shows that finishing the coat stops the
    // rubbing sound by itself, without waiting for the release.
    EXPECT_EQ(count("loop spoon_mix"), count("stop spoon_mix"));

    // Let go before the crumbs: back to the egg bowl; then crumbs, all at once.
    hand.release();
    expectNear(wing.transform().position(), eggBowl->transform().position(), "back at the egg");
    EXPECT_TRUE(finger->activeSelf()) << "the finger points to the crumbs";
    hand.press(screenOf(wing));
    hand.moveTo(screenOf(*crumbBowl), 20);
    // Arriving is enough: no rubbing is needed, and the crumb layer is at full alpha straight
    // away.
    ASSERT_EQ(w->state(), WingEggBread::hadCoverBread);
    EXPECT_EQ(count("sound crumbs"), 1u);
    EXPECT_FLOAT_EQ(alpha(w, "crumbs"), 1.0f);

    // Dropped short of the plate: it goes back to the crumbs and waits.
    hand.moveTo(screenOf(*crumbBowl) + Vec2{120, 200}, 10);
    // The place a dropped wing returns to moves on with its progress: the egg bowl while it has
    // egg alone, the crumb bowl from now on. The state reached is kept.
    hand.release();
    EXPECT_EQ(w->state(), WingEggBread::hadCoverBread);
    expectNear(wing.transform().position(), crumbBowl->transform().position(), "back at the crumbs");
    hand.press(screenOf(wing));
    hand.moveTo(screenOf(*plate), 20);
    // The wing is done on touching the plate, while still held. The release that follows must
    // leave it at donePos and not send it back to the crumbs.
    ASSERT_EQ(w->state(), WingEggBread::done);
    hand.release();
    expectNear(wing.transform().localPosition(), w->donePos, "on the plate");
    // Passes if the collider is gone or is still found but already marked destroyed, so the check
    // does not depend on when the removal takes effect.
    EXPECT_FALSE(wing.getComponent<BoxCollider2D>() && !wing.getComponent<BoxCollider2D>()->isDestroyed());
    EXPECT_EQ(count("sound bun_place_2"), 1u);
    EXPECT_EQ(step->count(), 1);
    EXPECT_EQ(wings[1]->state(), WingEggBread::shouldDo) << "the next wing's turn";

    // The finished wing cannot be taken again.
    frame();
    // This wing has already played the pick-up sound several times, so the count is compared with
    // its value just before the press, not with zero.
    size_t downs = count("sound button_down");
    hand.press(screenOf(wing));
    hand.moveTo(screenOf(wing) + Vec2{50, 50});
    hand.release();
    EXPECT_EQ(count("sound button_down"), downs);
    expectNear(wing.transform().localPosition(), w->donePos, "stays");

    // No wait is needed between wings: laying one on the plate gives the next its turn at once, so
    // these calls can follow each other directly.
    ASSERT_NO_FATAL_FAILURE(coat(wings[1]));
    ASSERT_NO_FATAL_FAILURE(coat(wings[2]));
    EXPECT_EQ(count("sound success"), 1u);
    frames(5);
    EXPECT_FALSE(finger->activeSelf());
    ASSERT_TRUE(until([&] { return next->activeSelf(); }, 200));
    // The button's appearance is noticed on a frame boundary, so the two seconds after the success
    // sound may be off by one frame, plus a little for rounding.
    EXPECT_NEAR(Time::time() - timeOf("sound success"), 2.0, dt + 1e-6);
    EXPECT_FALSE(finger->activeSelf()) << "hidden for good after the last wing";
    hand.tap(screenOf(*next));
    frame();
    EXPECT_EQ(count("host gamePause 1 Wing_2"), 1u) << "leaving the coating is an ad break";
    EXPECT_EQ(scenes::activeName(), "Wing_3");
}

// Carried from the egg through the crumbs, the wing draws above the bowls and the plate; on the
// plate it lies in its own place again.
TEST_F(CoatingScene, WhileDraggedTheWingDrawsAboveAllButTheFinger) {
    using testing_support::drawnOnTop;
    WingEggBread* w = wings[0];
    Object& wing = w->object();
    hand.press(screenOf(wing));
    // The order matters: over the egg bowl the inner loop rubs until the coat is complete, without
    // which the crumbs would not take. Over the crumb bowl the state has moved on and the loop
    // does nothing.
    for (Object* over : {eggBowl, crumbBowl}) {
        hand.moveTo(screenOf(*over), 20);
        EXPECT_TRUE(drawnOnTop(wing, finger)) << "over " << over->name;
        for (int i = 0; i < 200 && w->state() == WingEggBread::shouldCoverEgg; ++i)
            hand.rub(screenOf(*eggBowl), 60, 2);
    }
    hand.moveTo(screenOf(*plate), 20);
    ASSERT_EQ(w->state(), WingEggBread::done);
    hand.release();
    EXPECT_FALSE(drawnOnTop(wing, finger)) << "on the plate";
}

// A three-year-old's way through: a minute idle, fast swipes, a wild rub broken off and an idle
// minute in the middle of it, the crumbs and the plate in one flick each, lifted on arrival (the
// crumbs with a moment's rest: a wing flicked past them untouched by a step misses them).
TEST_F(CoatingScene, PlayedClumsilyTheWingsStillGetCoated) {
    EXPECT_GE(idleShows(*finger, 60), 5) << "the finger keeps showing the way";
    for (int n = 0; n < 3; ++n) {
        WingEggBread* w = wings[n];
        ASSERT_EQ(w->state(), WingEggBread::shouldDo) << n;
        hand.press(screenOf(w->object()));
        hand.moveTo(screenOf(*eggBowl), 2);
        // After a move of just two frames, the rest gives physics a chance to register the touch
        // before the state is checked.
        frames(2);
        ASSERT_EQ(w->state(), WingEggBread::shouldCoverEgg) << n;
        hand.rub(screenOf(*eggBowl), 150, 6);
        hand.release();
        if (n == 0) {
            // The long idle is played for the first wing alone. It falls after a release in
            // mid-rub, so a loop left running would still be heard at its end.
            idleShows(*finger, 60);
            EXPECT_EQ(longClipsSounding(), std::vector<std::string>{}) << "a rub broken off is silent";
        }
        hand.press(screenOf(w->object()));
        for (int i = 0; i < 200 && w->state() == WingEggBread::shouldCoverEgg; ++i)
            hand.rub(screenOf(*eggBowl), 150, 2);
        // Asks just that the egg stage is over. Wide rubbing may already have carried the coated
        // wing further, so naming one exact state would be too strict.
        ASSERT_NE(w->state(), WingEggBread::shouldCoverEgg) << n;
        hand.moveTo(screenOf(*crumbBowl), 2);
        frames(2);
        hand.moveTo(screenOf(*plate), 2);
        hand.release();
        ASSERT_EQ(w->state(), WingEggBread::done) << n;
    }
    ASSERT_TRUE(until([&] { return next->activeSelf(); }, 200));
    EXPECT_EQ(count("loop spoon_mix"), count("stop spoon_mix"));
    hand.tap(screenOf(*next));
    frame();
    EXPECT_EQ(scenes::activeName(), "Wing_3");
    // Looks at what is really sounding after the change of scene, which balanced start and stop
    // counts alone would not show.
    EXPECT_EQ(longClipsSounding(), std::vector<std::string>{"stove"}) << "the fryer's own, nothing of the coating";
}

TEST_F(CoatingScene, TouchingTheCrumbsOrThePlateTooEarlyChangesNothing) {
    WingEggBread* w = wings[0];
    hand.press(screenOf(w->object()));
    // The raw wing is dragged over both later stations in one hold, in the wrong order, and must
    // stay in its first state. After the egg the same is tried with an unfinished coat.
    hand.moveTo(screenOf(*plate), 20);
    hand.moveTo(screenOf(*crumbBowl), 20);
    EXPECT_EQ(w->state(), WingEggBread::shouldDo);
    hand.moveTo(screenOf(*eggBowl), 20);
    EXPECT_EQ(w->state(), WingEggBread::shouldCoverEgg);
    hand.moveTo(screenOf(*crumbBowl), 20);
    hand.moveTo(screenOf(*plate), 20);
    EXPECT_EQ(w->state(), WingEggBread::shouldCoverEgg) << "not coated yet";
    hand.release();
    // Let go over the plate, the wing returns to the egg bowl and not to its starting place,
    // because touching the egg has already moved its resting place.
    expectNear(w->object().transform().position(), eggBowl->transform().position(), "waits in the egg");
}

TEST_F(CoatingScene, LeavingMidRubLeavesNothingSounding) {
    struct Case {
        const char* how;
        const char* scene;
    } cases[] = {{"button", "ChooseFoodType"}, {"key", "Main"}};
    for (auto& c : cases) {
        // The previous case ended in another scene, so the coating is loaded afresh and the
        // pointers are looked up anew.
        ASSERT_TRUE(scenes::activateNow("Wing_2"));
        frame();
        ASSERT_NO_FATAL_FAILURE(lookUp());
        hand.press(screenOf(wings[0]->object()));
        hand.moveTo(screenOf(*eggBowl), 20);
        hand.rub(screenOf(*eggBowl), 60, 10);
        // Proves that the loop is playing at this moment. Without it, the equal counts at the end
        // could hold simply because nothing had ever started.
        ASSERT_GT(count("loop spoon_mix"), count("stop spoon_mix")) << c.how;
        if (std::string(c.how) == "button") {
            // The one pointer is holding the wing, so it must lift before it can tap the button.
            // The key needs no pointer and therefore tests leaving with the rub still going on.
            hand.release();
            hand.tap(screenOf(*world::findPath("Canvas/back")));
        } else {
            input::pushKey(input::Key::Escape);
        }
        frames(3);
        EXPECT_EQ(scenes::activeName(), c.scene) << c.how;
        EXPECT_EQ(count("loop spoon_mix"), count("stop spoon_mix")) << c.how;
        // After the key case the button is still down; lifting it here leaves no held press
        // behind.
        hand.release();
    }
}

TEST(Wing2Run, TheScriptCoatsTheWingsAndLeavesForTheFryer) {
    std::string script = testing_support::readScript("wings_2.script");
    ASSERT_FALSE(script.empty());
    auto r = testing_support::runScene("Wing_2", 22, script);
    ASSERT_EQ(r.exitCode, 0) << r.all();
    EXPECT_EQ(r.first("scene"), "0.000 scene Wing_2");
    EXPECT_EQ(r.count("sound crumbs"), 3u) << r.all();
    EXPECT_EQ(r.count("sound bun_place_2"), 3u) << r.all();
    EXPECT_EQ(r.count("sound success"), 1u) << r.all();
    EXPECT_EQ(r.count("loop spoon_mix"), r.count("stop spoon_mix")) << r.all();
    EXPECT_TRUE(r.has("host gamePause 1 Wing_2")) << r.all();
    // The pause must be logged strictly before the next scene starts, so the break belongs to
    // leaving this scene and not to entering the fryer.
    EXPECT_GT(r.timeOf("scene Wing_3"), r.timeOf("host gamePause 1 Wing_2")) << r.all();
    EXPECT_EQ(r.err.find("missing reference"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace wing2
