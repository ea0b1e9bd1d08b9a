// The egg-batter scene, loaded from its real scene file and played with the pointer as a child
// would: three eggs cracked into the bowl, the salt poured, the batter stirred to its last frame;
// played clumsily too; and the executable played through with the scene's script.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "app/game_run.hpp"
#include "cooking/scene_fixture.hpp"
#include "cooking/wings/egg.hpp"
#include "cooking/wings/salt_control.hpp"
#include "cooking/wings/spoon_control.hpp"
#include "cooking/wings/step_control.hpp"
#include "engine/core/log.hpp"
#include "engine/core/object.hpp"
#include "engine/core/scenes.hpp"
#include "engine/core/world.hpp"
#include "engine/time/clock.hpp"
#include "engine/ui/input.hpp"
#include "engine/ui/screen.hpp"
#include "engine/ui/ui.hpp"

using namespace eng;
using game::wings::Egg;
using game::wings::SaltControl;
using game::wings::SpoonControl;
using game::wings::StepControl;

namespace wing1 {
namespace {

void expectNear(Vec3 a, Vec3 b, const char* what = "") {
    EXPECT_LT(Vec3::distance(a, b), 1e-3f)
        << what << ": (" << a.x << ", " << a.y << ") vs (" << b.x << ", " << b.y << ")";
}

std::string spriteOf(const Object* o) {
    auto* img = o ? o->getComponent<Image>() : nullptr;
    return img && img->sprite ? img->sprite.name() : "";
}

class BatterScene : public testing_support::CookingSceneTest {
  protected:
    BatterScene() : CookingSceneTest({.name = "Wing_1", .dataTag = "batter-data"}) {}

    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(CookingSceneTest::SetUp());
        ASSERT_NO_FATAL_FAILURE(lookUp());
    }
    void lookUp() {
        bowl = world::findPath("Canvas/bowl");
        ASSERT_TRUE(bowl);
        step = bowl->getComponent<StepControl>();
        for (int i = 0; i < 3; ++i) {
            Object* e = world::findPath("Canvas/egg_" + std::to_string(i) + "/egg");
            ASSERT_TRUE(e);
            eggs[i] = Ref<Egg>(e->getComponent<Egg>());
        }
        salt = world::findPath("Canvas/salt")->getComponent<SaltControl>();
        spoon = Ref<SpoonControl>(world::findPath("Canvas/spoon")->getComponent<SpoonControl>());
        batter = world::findPath("Canvas/bowl/batter");
        slider = world::findPath("Canvas/slider");
        finger = world::findPath("Canvas/finger");
        next = world::findPath("Canvas/next");
        ASSERT_TRUE(step && salt && spoon.get() && batter && slider && finger && next);
    }

    // Picked up, carried over the bowl and let go there.
    void intoBowl(Object& tool) {
        hand.press(screenOf(tool));
        hand.moveTo(screenOf(*bowl), 20);
        hand.release();
    }
    // An egg cracks over 1.2 s and the next tool's turn comes 3 s after it reached the bowl.
    void waitTurn() { frames(static_cast<int>(3.0 * 60) + 2); }
    void crackAll() {
        for (int i = 0; i < 3; ++i) {
            ASSERT_EQ(eggs[i]->state(), Egg::shouldDo) << i;
            intoBowl(eggs[i]->object());
            waitTurn();
        }
    }
    void pourSalt() {
        intoBowl(salt->object());
        waitTurn();
    }
    // The spoon carried into the bowl and let go: it rests there, ready to stir.
    void spoonIn() {
        intoBowl(spoon->object());
        ASSERT_EQ(spoon->state(), SpoonControl::inbowl);
    }
    // Held and swung across the bowl until `done` holds.
    template <class F>
    bool stir(F done, int limit = 400) {
        hand.press(screenOf(spoon->object()));
        Vec2 centre = hand.at();
        for (int i = 0; i < limit; ++i) {
            if (done()) return true;
            hand.rub(centre, 90, 2);
        }
        return done();
    }

    Object* bowl = nullptr;
    StepControl* step = nullptr;
    Ref<Egg> eggs[3];
    SaltControl* salt = nullptr;
    Ref<SpoonControl> spoon;
    Object *batter = nullptr, *slider = nullptr, *finger = nullptr, *next = nullptr;
};

TEST_F(BatterScene, PlayedThroughFromTheEggsToTheNextScene) {
    // First frame: the first egg's turn, the finger glides from it to the bowl.
    EXPECT_EQ(eggs[0]->state(), Egg::shouldDo);
    EXPECT_EQ(eggs[1]->state(), Egg::wait);
    EXPECT_EQ(salt->state(), SaltControl::wait);
    EXPECT_TRUE(finger->activeSelf());
    expectNear(finger->transform().localPosition(), eggs[0]->object().transform().localPosition(), "hint");

    // The salt, the second egg and the spoon wait their turn: a press and a drag move nothing.
    for (Object* early : {&salt->object(), &eggs[1]->object(), &spoon->object()}) {
        Vec3 at = early->transform().position();
        intoBowl(*early);
        expectNear(early->transform().position(), at, early->name.c_str());
    }
    EXPECT_EQ(count("sound button_down"), 0u);
    EXPECT_EQ(step->count(), 0);

    // The first egg let go short of the bowl jumps home; the finger stays away until a turn.
    Object& egg0 = eggs[0]->object();
    hand.press(screenOf(egg0));
    EXPECT_FALSE(egg0.child(0)->activeSelf()) << "its shadow hides while it is lifted";
    EXPECT_FALSE(finger->activeSelf());
    hand.moveTo(hand.at() + Vec2{120, 160});
    hand.release();
    EXPECT_EQ(count("sound button_up"), 1u);
    expectNear(egg0.transform().localPosition(), eggs[0]->oldPos, "home");
    EXPECT_TRUE(egg0.child(0)->activeSelf());
    frames(120);
    EXPECT_FALSE(finger->activeSelf());

    // Into the bowl: it cracks above its yolk in four frames, 0.3 s each, then it is gone.
    Object* yolk0 = world::findPath("Canvas/bowl/yolk_0");
    hand.press(screenOf(egg0));
    hand.moveTo(screenOf(*bowl), 20);
    ASSERT_EQ(eggs[0]->state(), Egg::done);
    double crackAt = timeOf("sound eggbeater");
    ASSERT_GE(crackAt, 0);
    expectNear(egg0.transform().position(), yolk0->transform().position() + Vec3{0, 10, 0}, "cracks");
    EXPECT_EQ(spriteOf(egg0.child(1)), "Sprite/egg_1");
    EXPECT_EQ(step->count(), 1);
    hand.release();
    std::vector<std::string> shown{"Sprite/egg_1"};
    while (eggs[0].get()) {
        frame();
        if (eggs[0].get() && spriteOf(egg0.child(1)) != shown.back()) shown.push_back(spriteOf(egg0.child(1)));
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"Sprite/egg_1", "Sprite/egg_2", "Sprite/egg_3", "Sprite/egg_4"}));
    EXPECT_NEAR(Time::time() - crackAt, 1.2, 2 * dt);
    EXPECT_TRUE(yolk0->activeSelf());

    // The next egg's turn 3 s after the first reached the bowl.
    ASSERT_TRUE(until([&] { return eggs[1]->state() == Egg::shouldDo; }, 200));
    EXPECT_NEAR(Time::time() - crackAt, 3.0, 2 * dt);
    EXPECT_TRUE(finger->activeSelf());
    for (int i = 1; i < 3; ++i) {
        ASSERT_EQ(eggs[i]->state(), Egg::shouldDo) << i;
        intoBowl(eggs[i]->object());
        waitTurn();
    }
    EXPECT_EQ(count("sound eggbeater"), 3u);
    EXPECT_EQ(step->count(), 3);

    // The salt: let go short, it hops home; into the bowl it tips, shakes twice and goes home.
    ASSERT_EQ(salt->state(), SaltControl::shouldDo);
    Object& shaker = salt->object();
    frames(6);  // half-way up its hop
    ASSERT_GT(shaker.child(1)->transform().localPosition().y, 1.0f);
    hand.press(screenOf(shaker));
    hand.moveTo(hand.at() + Vec2{-100, 80});
    hand.release();
    expectNear(shaker.transform().localPosition(), salt->oldPos, "salt home");
    Vec3 top = shaker.child(1)->transform().localPosition();
    EXPECT_NEAR(top.x, 0, 1e-3);
    EXPECT_GE(top.y, -1e-3) << "its hop starts over from rest";
    EXPECT_LT(top.y, 20.0f) << "one frame into the new hop";
    Object* pile = world::findPath("Canvas/bowl/salt_pile");
    intoBowl(shaker);
    EXPECT_EQ(salt->state(), SaltControl::done);
    EXPECT_EQ(step->count(), 4);
    frames(150);
    EXPECT_EQ(count("sound salt"), 2u);
    EXPECT_TRUE(pile->activeSelf());
    expectNear(pile->transform().localScale(), {1, 1, 1}, "salt in");
    EXPECT_TRUE(world::findPath("Canvas/salt_grains")->activeSelf());
    expectNear(shaker.transform().localPosition(), salt->oldPos, "salt back");
    EXPECT_NEAR(shaker.transform().localEulerAngles().z, 0, 1e-3);
    EXPECT_EQ(step->count(), 4) << "one pour counts once";

    // The spoon: into the bowl, where only the batter stays in view.
    ASSERT_TRUE(until([&] { return spoon->state() == SpoonControl::shouldDo; }, 120));
    ASSERT_NO_FATAL_FAILURE(spoonIn());
    EXPECT_TRUE(slider->activeSelf());
    EXPECT_TRUE(batter->activeSelf());
    for (const char* gone : {"yolk_0", "yolk_1", "yolk_2", "salt_pile"})
        EXPECT_FALSE(bowl->find(gone)->activeSelf()) << gone;
    expectNear(spoon->object().transform().localPosition(), SpoonControl::kInBowlHome, "in the bowl");
    EXPECT_EQ(spriteOf(spoon->object().child(1)), "Sprite/egg_spoon_in");
    EXPECT_EQ(count("loop spoon_mix"), count("stop spoon_mix")) << "a spoon at rest is silent";

    // Stirring thickens the batter frame by frame until the last one finishes the scene.
    std::vector<std::string> frames_{spriteOf(batter)};
    ASSERT_TRUE(stir([&] {
        std::string s = spriteOf(batter);
        if (s != frames_.back()) frames_.push_back(s);
        return !spoon.get();
    }));
    EXPECT_EQ(frames_.back(), "Sprite/eggsInBowl_6");
    EXPECT_GE(frames_.size(), 5u) << "the batter thickens in steps, not at once";
    EXPECT_EQ(count("sound success"), 1u);
    EXPECT_FALSE(slider->activeSelf());
    EXPECT_EQ(count("loop spoon_mix"), count("stop spoon_mix"));
    hand.release();
    ASSERT_TRUE(until([&] { return next->activeSelf(); }, 200));
    EXPECT_NEAR(Time::time() - timeOf("sound success"), 2.0, dt + 1e-6);
    hand.tap(screenOf(*next));
    frame();
    EXPECT_EQ(scenes::activeName(), "Wing_2");
}

// A child idles, then presses the next egg before its turn and keeps holding while the turn
// comes: the refused press never picks it up, and the egg works as soon as it is pressed anew.
TEST_F(BatterScene, APressBeforeItsTurnIsRefusedForTheWholeDrag) {
    EXPECT_GE(idleShows(*finger, 20), 2) << "the finger keeps showing the way while nothing happens";
    EXPECT_EQ(eggs[0]->state(), Egg::shouldDo);

    intoBowl(eggs[0]->object());
    ASSERT_EQ(step->count(), 1);
    Object& egg1 = eggs[1]->object();
    Vec3 home = egg1.transform().position();
    hand.press(screenOf(egg1));
    ASSERT_TRUE(until([&] { return eggs[1]->state() == Egg::shouldDo; }, 240));
    hand.moveTo(screenOf(*bowl), 20);
    expectNear(egg1.transform().position(), home, "not picked up");
    EXPECT_EQ(step->count(), 1);
    hand.release();
    expectNear(egg1.transform().position(), home, "still home");
    intoBowl(egg1);
    EXPECT_EQ(step->count(), 2);
}

// Each tool on its turn, carried and let go short, then into the bowl; the spoon stirring too.
TEST_F(BatterScene, WhileDraggedEachToolDrawsAboveAllButTheFinger) {
    using testing_support::drawnOnTop;
    auto carryShort = [&](Object& tool) {
        hand.press(screenOf(tool));
        for (int k = 1; k <= 3; ++k) {
            hand.moveTo(hand.at() + Vec2{-40, 50}, 4);
            EXPECT_TRUE(drawnOnTop(tool, finger)) << tool.name << " step " << k;
        }
        hand.release();
    };
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(eggs[i]->state(), Egg::shouldDo) << i;
        carryShort(eggs[i]->object());
        hand.press(screenOf(eggs[i]->object()));
        hand.moveTo(screenOf(*bowl), 20);
        EXPECT_FALSE(drawnOnTop(eggs[i]->object(), finger)) << "egg " << i << " cracks in its own place";
        hand.release();
        waitTurn();
    }
    ASSERT_EQ(salt->state(), SaltControl::shouldDo);
    carryShort(salt->object());
    pourSalt();
    ASSERT_TRUE(until([&] { return spoon->state() == SpoonControl::shouldDo; }, 120));
    carryShort(spoon->object());
    ASSERT_NO_FATAL_FAILURE(spoonIn());
    hand.press(screenOf(spoon->object()));
    hand.rub(hand.at(), 60, 20);
    EXPECT_TRUE(drawnOnTop(spoon->object(), finger)) << "stirring";
    hand.release();
}

// A press beside the resting spoon is not the spoon's: moving it over the bowl stirs nothing.
TEST_F(BatterScene, OnlyAPressOnTheSpoonStirs) {
    ASSERT_NO_FATAL_FAILURE(crackAll());
    ASSERT_NO_FATAL_FAILURE(pourSalt());
    ASSERT_NO_FATAL_FAILURE(spoonIn());
    float left = spoon->allDistance;
    std::string shown = spriteOf(batter);
    size_t loops = count("loop spoon_mix");
    Vec2 beside = screenOf(*bowl) + Vec2{0, -330};
    hand.press(beside);
    hand.rub(beside, 90, 200);
    hand.moveTo(screenOf(*bowl), 10);
    hand.rub(screenOf(*bowl), 90, 200);
    hand.release();
    EXPECT_EQ(spoon->allDistance, left);
    EXPECT_EQ(spriteOf(batter), shown);
    EXPECT_EQ(count("loop spoon_mix"), loops);
    expectNear(spoon->object().transform().localPosition(), SpoonControl::kInBowlHome, "still at rest");
}

TEST_F(BatterScene, TheSpoonLetGoInTheBowlKeepsItsProgressAndStirsOnlyWithTheButtonDown) {
    ASSERT_NO_FATAL_FAILURE(crackAll());
    ASSERT_NO_FATAL_FAILURE(pourSalt());
    ASSERT_NO_FATAL_FAILURE(spoonIn());
    ASSERT_TRUE(stir([&] { return spoon->allDistance < 60; }));
    size_t loops = count("loop spoon_mix");
    EXPECT_GE(loops, 1u);
    hand.release();
    EXPECT_EQ(count("stop spoon_mix"), loops);
    float left = spoon->allDistance;
    std::string shown = spriteOf(batter);
    EXPECT_NE(shown, "Sprite/eggsInBowl_0");
    // Moving the pointer with the button up stirs nothing.
    for (int i = 0; i < 30; ++i) {
        input::pushPointer({input::PointerKind::Move, -1, hand.at() + Vec2{static_cast<float>(i % 2) * 80, 0}});
        frame();
    }
    EXPECT_EQ(spoon->allDistance, left);
    EXPECT_EQ(spriteOf(batter), shown);

    // Out of the bowl mid-stir the sound stops; back in with the button down it plays again.
    hand.press(screenOf(spoon->object()));
    size_t stops = count("stop spoon_mix");
    hand.moveTo(hand.at() + Vec2{0, 330}, 10);
    EXPECT_EQ(count("stop spoon_mix"), stops + 1);
    EXPECT_EQ(spriteOf(spoon->object().child(1)), "Sprite/egg_spoon_up");
    hand.moveTo(hand.at() - Vec2{0, 330}, 10);
    EXPECT_EQ(count("loop spoon_mix"), loops + 2) << "the press and the way back in";
    EXPECT_EQ(spriteOf(spoon->object().child(1)), "Sprite/egg_spoon_in");

    // Out again and let go there: it drops back into the bowl, silent, and nothing complains.
    log::Capture logged;
    hand.moveTo(hand.at() + Vec2{250, 300}, 10);
    hand.release();
    frames(3);
    EXPECT_EQ(spoon->state(), SpoonControl::inbowl);
    expectNear(spoon->object().transform().localPosition(), SpoonControl::kInBowlHome, "back in the bowl");
    EXPECT_EQ(count("loop spoon_mix"), count("stop spoon_mix"));
    EXPECT_TRUE(logged.lines().empty()) << logged.lines().front();
}

// One counted movement of more than 1,600 px at frame 5 carries the index past the last frame; the batter
// shows its last frame and the scene still ends.
TEST_F(BatterScene, OneLongStirAtFrameFiveStillFinishes) {
    ASSERT_NO_FATAL_FAILURE(crackAll());
    ASSERT_NO_FATAL_FAILURE(pourSalt());
    ASSERT_NO_FATAL_FAILURE(spoonIn());
    ASSERT_TRUE(stir([&] { return spriteOf(batter) == "Sprite/eggsInBowl_5"; }));
    ASSERT_GT(spoon->allDistance, 4.0f);
    // On a big screen one swipe can be that long: from far off and back over the bowl at once.
    float swipe = (spoon->allDistance + 13) * SpoonControl::kPixelsPerUnit;
    EXPECT_GT(swipe, 1600);
    Vec2 far = hand.at() + Vec2{swipe, 0};
    spoon->mouseOldPos = {far.x, far.y, 0};
    hand.rub(hand.at(), 1, 1);
    EXPECT_EQ(spriteOf(batter), "Sprite/eggsInBowl_6");
    EXPECT_EQ(count("sound success"), 1u);
    frames(5);
    EXPECT_FALSE(spoon.get());
    EXPECT_EQ(count("sound success"), 1u);
}

TEST_F(BatterScene, LeavingMidStirLeavesNothingSounding) {
    struct Case {
        const char* how;
        const char* scene;
    } cases[] = {{"button", "ChooseFoodType"}, {"key", "Main"}};
    for (auto& c : cases) {
        ASSERT_TRUE(scenes::activateNow("Wing_1"));
        frame();
        ASSERT_NO_FATAL_FAILURE(lookUp());
        ASSERT_NO_FATAL_FAILURE(crackAll());
        ASSERT_NO_FATAL_FAILURE(pourSalt());
        ASSERT_NO_FATAL_FAILURE(spoonIn());
        ASSERT_TRUE(stir([&] { return spoon->allDistance < 70; }));
        ASSERT_GT(count("loop spoon_mix"), count("stop spoon_mix")) << c.how;
        // A finger still holding the spoon cannot tap the button: the child lifts first. The key
        // comes while the spoon is still stirring.
        if (std::string(c.how) == "button") {
            hand.release();
            hand.tap(screenOf(*world::findPath("Canvas/back")));
        } else {
            input::pushKey(input::Key::Escape);
        }
        frames(3);
        EXPECT_EQ(scenes::activeName(), c.scene) << c.how;
        EXPECT_EQ(count("loop spoon_mix"), count("stop spoon_mix")) << c.how;
        hand.release();
    }
}

// A three-year-old's way through: a minute idle first, fast swipes, an egg pressed before its turn
// and held, one dropped short, another idle minute with the spoon in the bowl, wild stirring.
TEST_F(BatterScene, PlayedClumsilyTheBatterStillGetsMade) {
    // Two frames there and lifted on arrival, in whatever frame the physics steps fall.
    auto swipe = [&](Object& tool, Vec2 to) {
        hand.press(screenOf(tool));
        hand.moveTo(to, 2);
        hand.release();
    };
    EXPECT_GE(idleShows(*finger, 60), 5) << "the finger keeps showing the way";
    swipe(eggs[0]->object(), screenOf(*bowl));
    ASSERT_EQ(step->count(), 1);
    hand.press(screenOf(eggs[1]->object()));
    ASSERT_TRUE(until([&] { return eggs[1]->state() == Egg::shouldDo; }, 240));
    hand.moveTo(screenOf(*bowl), 2);
    frames(2);
    hand.release();
    EXPECT_EQ(step->count(), 1) << "the early press never picked it up";
    swipe(eggs[1]->object(), screenOf(*bowl));
    waitTurn();
    swipe(eggs[2]->object(), screenOf(eggs[2]->object()) + Vec2{300, 250});
    EXPECT_EQ(step->count(), 2) << "dropped short";
    swipe(eggs[2]->object(), screenOf(*bowl));
    waitTurn();
    swipe(salt->object(), screenOf(*bowl));
    waitTurn();
    ASSERT_TRUE(until([&] { return spoon->state() == SpoonControl::shouldDo; }, 120));
    swipe(spoon->object(), screenOf(*bowl));
    ASSERT_EQ(spoon->state(), SpoonControl::inbowl);
    idleShows(*finger, 60);
    EXPECT_EQ(spoon->state(), SpoonControl::inbowl);
    EXPECT_EQ(longClipsSounding(), std::vector<std::string>{}) << "a resting spoon is silent";
    ASSERT_TRUE(stir([&] { return !spoon.get(); }));
    hand.release();
    ASSERT_TRUE(until([&] { return next->activeSelf(); }, 200));
    EXPECT_EQ(count("loop spoon_mix"), count("stop spoon_mix"));
    hand.tap(screenOf(*next));
    frame();
    EXPECT_EQ(scenes::activeName(), "Wing_2");
    EXPECT_EQ(longClipsSounding(), std::vector<std::string>{});
}

TEST(Wing1Run, TheScriptMakesTheBatterAndLeavesForTheCoating) {
    std::string script = testing_support::readScript("wings_1.script");
    ASSERT_FALSE(script.empty());
    auto r = testing_support::runScene("Wing_1", 30, script);
    ASSERT_EQ(r.exitCode, 0) << r.all();
    EXPECT_EQ(r.first("scene"), "0.000 scene Wing_1");
    EXPECT_EQ(r.count("sound eggbeater"), 3u) << r.all();
    EXPECT_EQ(r.count("sound salt"), 2u) << r.all();
    EXPECT_EQ(r.count("sound success"), 1u) << r.all();
    EXPECT_EQ(r.count("loop spoon_mix"), r.count("stop spoon_mix")) << r.all();
    ASSERT_TRUE(r.has("scene Wing_2")) << r.all();
    EXPECT_GT(r.timeOf("scene Wing_2") + 0.001, r.timeOf("sound success") + 2) << r.all();
    EXPECT_EQ(r.err.find("missing reference"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace wing1
