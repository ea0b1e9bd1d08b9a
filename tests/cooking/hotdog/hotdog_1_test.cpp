// The bun-slicing scene, played from its real scene file like a child would, and through the
// game executable with its script.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "app/game_run.hpp"
#include "cooking/hotdog/hotdog_1_fixture.hpp"
#include "engine/core/sprite.hpp"
#include "engine/time/clock.hpp"
#include "engine/ui/input.hpp"
#include "engine/ui/screen.hpp"
#include "engine/ui/ui.hpp"

using namespace eng;

namespace hotdog1 {
namespace {

constexpr double dt = 1.0 / 60;

TEST_F(SliceScene, ThreeBunsOntoTheClothFifteenCutsEachThenTheNextButton) {
    EXPECT_EQ(bun[0]->state(), BunControl::in_shelf);
    EXPECT_EQ(bun[1]->state(), BunControl::wait);
    EXPECT_EQ(bun[2]->state(), BunControl::wait);
    EXPECT_EQ(knife->state(), KnifeControl::wait);

    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE("bun " + std::to_string(i));
        BunControl& b = *bun[i];
        Vec3 shelf = b.oldPos;
        size_t dashes = line(i)->childCount();
        size_t beeps = count("sound di");

        dropOnCloth(i);
        ASSERT_EQ(b.state(), BunControl::in_table);
        EXPECT_NEAR(Vec3::distance(b.transform().position(), rag->transform().position()), 0, 1e-3);
        EXPECT_FALSE(b.bun_in_plate->activeSelf());
        EXPECT_FALSE(b.shadow_in_plate->activeSelf());
        EXPECT_TRUE(b.bun->activeSelf());
        EXPECT_EQ(b.lines.size(), dashes) << "one picture per dash";
        for (size_t k = 0; k < dashes; ++k) EXPECT_FALSE(line(i)->child(k)->activeSelf()) << k;

        ASSERT_TRUE(waitForKnife(i));
        EXPECT_EQ(count("sound di") - beeps, dashes) << "a beep per dash drawn";
        for (size_t k = 0; k < dashes; ++k) EXPECT_TRUE(line(i)->child(k)->activeSelf()) << k;
        EXPECT_EQ(knife->line_count(), 15);

        ASSERT_NO_FATAL_FAILURE(saw(i));
        ASSERT_EQ(b.state(), BunControl::done) << "the 15th cut slices the bun";
        EXPECT_EQ(knife->state(), KnifeControl::wait);
        EXPECT_LE(knife->line_count(), 0);
        EXPECT_NEAR(Vec3::distance(knife->transform().position(), knife->oldPos), 0, 1e-3);
        EXPECT_EQ(b.bun->getComponent<Image>()->sprite.name(), "Sprite/sliced_bun");
        EXPECT_FALSE(b.bun->child(1)->activeSelf()) << "what is left of the line goes";

        frames(35);
        EXPECT_NEAR(Vec3::distance(b.transform().position(), shelf + Vec3{-50, -4, 0}), 0, 1e-3);
        EXPECT_NEAR(b.transform().localScale().x, 0.3f, 1e-4);
        if (i < 2) {
            EXPECT_EQ(bun[i + 1]->state(), BunControl::in_shelf);
            EXPECT_EQ(count("sound bun_place_2"), static_cast<size_t>(i + 1));
        }
    }

    EXPECT_EQ(count("sound bun_place"), 3u);
    EXPECT_EQ(count("sound success"), 1u);
    EXPECT_TRUE(success->activeSelf());
    double done = timeOf("sound success");
    ASSERT_TRUE(until([&] { return next->activeSelf(); }, 200));
    EXPECT_NEAR(Time::time() - done, 2.0, dt + 1e-6);
    EXPECT_EQ(count("loop bun_cutting"), count("stop bun_cutting"));

    hand.tap(screenOf(*next));
    frame();
    EXPECT_EQ(scenes::activeName(), "Hotdog_2");
}

TEST_F(SliceScene, OnATabletAndALongPhoneABunIsSlicedJustTheSame) {
    struct Case {
        int w, h;
    } cases[] = {{1024, 768}, {2400, 1080}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        screen::setSize(c.w, c.h);
        ASSERT_TRUE(scenes::activateNow("Hotdog_1"));
        frame();
        ASSERT_NO_FATAL_FAILURE(lookUp());
        ASSERT_NO_FATAL_FAILURE(slice(0));
        frames(40);
        EXPECT_EQ(bun[1]->state(), BunControl::in_shelf);
    }
}

TEST_F(SliceScene, ABunLetGoOffTheClothGoesBackAndTheFingerPointsAtTheClothTwoSecondsLater) {
    BunControl& b = *bun[0];
    hand.press(screenOf(*b.bun_in_plate));
    hand.moveTo(screenOf(*rag) + Vec2{0, 260}, 16);  // short of the cloth
    EXPECT_FALSE(finger->activeSelf()) << "the press stopped the hint";
    hand.release();
    EXPECT_EQ(b.state(), BunControl::in_shelf);
    EXPECT_NEAR(Vec3::distance(b.transform().position(), b.oldPos), 0, 1e-3);
    EXPECT_EQ(count("sound button_up"), 1u);
    double let = Time::time();
    ASSERT_TRUE(until([&] { return finger->activeSelf(); }, 200));
    EXPECT_NEAR(Time::time() - let, 2.0, 2 * dt + 1e-6);
    // From the bun to the cloth at 30 world units a second, then it hides.
    double shown = Time::time();
    float way = Vec3::distance(b.transform().position(), rag->transform().position());
    ASSERT_TRUE(until([&] { return !finger->activeSelf(); }, 300));
    EXPECT_NEAR(Time::time() - shown, way / 30, 2 * dt + 1e-6);
}

TEST_F(SliceScene, PressesOutOfTurnAreIgnoredEvenWhenHeldUntilItIsTheirTurn) {
    // A bun still waiting its turn, pressed and dragged: nothing moves, nothing sounds.
    Vec3 waiting = bun[1]->transform().position();
    hand.press(screenOf(*bun[1]->bun_in_plate));
    hand.moveTo(screenOf(*rag), 10);
    hand.release();
    EXPECT_EQ(bun[1]->transform().position(), waiting);
    EXPECT_EQ(count("sound button_down"), 0u);

    // The knife grabbed while the line is still being drawn, and held on until it is done.
    dropOnCloth(0);
    ASSERT_EQ(bun[0]->state(), BunControl::in_table);
    hand.press(screenOf(*blade));
    EXPECT_EQ(knife->state(), KnifeControl::wait);
    ASSERT_TRUE(waitForKnife(0));
    hand.moveTo(screenOf(*line(0)->child(7)), 12);
    EXPECT_NEAR(Vec3::distance(knife->transform().position(), knife->oldPos), 0, 1e-3)
        << "a press the knife ignored does not drag it";
    EXPECT_EQ(knife->line_count(), 15);
    hand.release();
    EXPECT_GT(knife->transform().localScale().x, 0.5f) << "an ignored release restores no scale";
    EXPECT_EQ(count("sound button_down"), 1u) << "only the bun's pickup";

    // Pressed again now that it wiggles: it cuts.
    ASSERT_NO_FATAL_FAILURE(saw(0));
    EXPECT_EQ(bun[0]->state(), BunControl::done);
}

TEST_F(SliceScene, FastClumsySwipesStillSliceAndStrayDashesNeverCountTwice) {
    dropOnCloth(0);
    ASSERT_TRUE(waitForKnife(0));
    // Big jumps skip dashes; the child keeps sawing until the bun gives.
    ASSERT_NO_FATAL_FAILURE(saw(0, 3, 40));
    EXPECT_EQ(bun[0]->state(), BunControl::done);
    frames(40);
    // Dashes cut away are gone; the knife at rest touches nothing of the next bun.
    EXPECT_EQ(bun[1]->state(), BunControl::in_shelf);
    EXPECT_EQ(knife->state(), KnifeControl::wait);
    hand.press(screenOf(*blade));
    hand.moveTo(screenOf(*rag), 8);
    hand.release();
    EXPECT_NEAR(Vec3::distance(knife->transform().position(), knife->oldPos), 0, 1e-3);
}

TEST_F(SliceScene, WhileDraggedTheBunAndTheKnifeDrawAboveAllButTheFinger) {
    using testing_support::drawnOnTop;
    // The bun over the resting knife and the tray, away from the cloth, and back.
    hand.press(screenOf(*bun[0]->bun_in_plate));
    for (Vec2 to : {screenOf(*blade) + Vec2{0, 60}, screenOf(*world::findPath("Canvas/tray"))}) {
        for (int k = 0; k < 6; ++k) {
            hand.moveTo(hand.at() + (to - hand.at()) * 0.4f, 1);
            EXPECT_TRUE(drawnOnTop(bun[0]->object(), finger)) << "step " << k;
        }
    }
    hand.release();
    EXPECT_FALSE(drawnOnTop(bun[0]->object(), finger)) << "home on the shelf";
    dropOnCloth(0);
    ASSERT_TRUE(waitForKnife(0));
    EXPECT_FALSE(drawnOnTop(bun[0]->object(), finger)) << "on the cloth, under the knife";

    // The knife over the shelf and the tray, clear of the line.
    hand.press(screenOf(*blade));
    for (Vec2 to : {screenOf(*bun[1]->bun_in_plate), screenOf(*world::findPath("Canvas/tray"))}) {
        hand.moveTo(to, 10);
        EXPECT_TRUE(drawnOnTop(knife->object(), finger));
    }
    hand.release();
    EXPECT_EQ(knife->line_count(), 15);
}

TEST_F(SliceScene, ContactsPastTheFifteenthCutAndDashesWithoutAPictureChangeNothing) {
    dropOnCloth(0);
    ASSERT_TRUE(waitForKnife(0));
    // Something named like a dash but without a picture does not count.
    Object* bare = Object::create("one_line", line(0));
    knife->OnTriggerEnter(*bare);
    EXPECT_EQ(knife->line_count(), 15);
    EXPECT_FALSE(bare->isDestroyed());

    // Two dashes touched in the frame of the last cut: the count goes below zero, once done.
    knife->setLineCount(1);
    knife->OnTriggerEnter(*line(0)->child(0));
    knife->OnTriggerEnter(*line(0)->child(1));
    EXPECT_EQ(knife->line_count(), -1);
    EXPECT_EQ(bun[0]->state(), BunControl::done);
    frames(60);
    EXPECT_EQ(bun[1]->state(), BunControl::in_shelf);
    EXPECT_EQ(count("sound bun_place_2"), 1u) << "the next bun starts once";
    EXPECT_EQ(knife->state(), KnifeControl::wait);
    // The next bun's line sets the count back to fifteen.
    dropOnCloth(1);
    ASSERT_TRUE(waitForKnife(1));
    EXPECT_EQ(knife->line_count(), 15);
}

TEST_F(SliceScene, TheRippleRunsAlongTheLineAndRestsTwoSecondsWithTwoDashesLeft) {
    dropOnCloth(0);
    ASSERT_TRUE(waitForKnife(0));
    Object* l = line(0);
    // While many dashes remain the ripple swells one after another without a rest.
    std::vector<double> swells;
    for (int f = 0; f < 120; ++f) {
        frame();
        for (size_t k = 0; k < l->childCount(); ++k)
            if (l->child(k)->transform().localScale().x > 1.4f && swells.size() < 200) {
                swells.push_back(Time::time());
                break;
            }
    }
    ASSERT_FALSE(swells.empty());
    // All but two cut away by hand: then each step of the ripple is followed by 2 s of rest.
    size_t n = l->childCount();
    for (size_t k = 0; k + 2 < n; ++k) Object::destroy(l->child(k));
    frame();
    ASSERT_EQ(l->childCount(), 2u);
    std::vector<double> starts;
    bool was = false;
    for (int f = 0; f < 60 * 40; ++f) {  // every step rests 2 s, cut dashes too
        frame();
        bool big = l->child(0)->transform().localScale().x > 1.4f || l->child(1)->transform().localScale().x > 1.4f;
        if (big && !was) starts.push_back(Time::time());
        was = big;
    }
    ASSERT_GE(starts.size(), 2u);
    for (size_t k = 1; k < starts.size(); ++k) EXPECT_GE(starts[k] - starts[k - 1], 2.0 - 1e-6);
}

TEST_F(SliceScene, LeavingMidCutByTheBackButtonOrKeyLeavesNothingSounding) {
    struct Case {
        bool key;
        const char* scene;
    } cases[] = {{false, "ChooseFoodType"}, {true, "Main"}};
    for (auto& c : cases) {
        SCOPED_TRACE(c.scene);
        ASSERT_TRUE(scenes::activateNow("Hotdog_1"));
        frame();
        ASSERT_NO_FATAL_FAILURE(lookUp());
        dropOnCloth(0);
        ASSERT_TRUE(waitForKnife(0));
        size_t loops = count("loop bun_cutting");
        Object* l = line(0);
        hand.press(screenOf(*blade));
        hand.moveTo(bladeOn(screenOf(*l->child(l->childCount() - 1))), 10);
        ASSERT_EQ(count("loop bun_cutting"), loops + 1) << "the saw sounds over the line";
        if (c.key) {
            input::pushKey(input::Key::Escape);
            frame();
        } else {
            hand.release();
            hand.tap(screenOf(*world::findPath("Canvas/back")));
        }
        frames(3);
        EXPECT_EQ(scenes::activeName(), c.scene);
        EXPECT_EQ(count("loop bun_cutting"), count("stop bun_cutting"));
        EXPECT_TRUE(longClipsSounding().empty());
        hand.release();
    }
}

TEST_F(SliceScene, LeftIdleTheSceneWaitsAndTheFingerKeepsShowingTheWay) {
    EXPECT_GE(idleShows(*finger, 20), 3);
    EXPECT_EQ(bun[0]->state(), BunControl::in_shelf);
    EXPECT_EQ(count("sound button_down"), 0u);
}

TEST_F(SliceScene, TheFoodChoosersHotDogLeadsHereWhileItsLittleShackBounces) {
    ASSERT_TRUE(scenes::activateNow("ChooseFoodType"));
    frame();
    Object* house = world::findPath("Canvas/house");
    ASSERT_TRUE(house);
    float smallest = 1;
    for (int f = 0; f < 60; ++f) {
        frame();
        smallest = std::min(smallest, house->transform().localScale().x);
    }
    EXPECT_NEAR(smallest, 0.7f, 0.02f) << "a squash after half a second";
    hand.tap(screenOf(*world::findPath("Canvas/btn_hotdog")));
    frames(2);
    EXPECT_EQ(scenes::activeName(), "Hotdog_1");
    auto* first = world::findPath("Canvas/buns/bun_0")->getComponent<BunControl>();
    EXPECT_EQ(first->state(), BunControl::in_shelf);
}

// The executable plays the scene's script: the same road through the real game loop.
TEST(SliceRun, TheScriptSlicesThreeBunsAndLeavesForTheFryingScene) {
    std::string script = testing_support::readScript("hotdog_1.script");
    ASSERT_FALSE(script.empty());
    auto r = testing_support::runScene("Hotdog_1", 40, script);
    ASSERT_EQ(r.exitCode, 0) << r.all();
    EXPECT_EQ(r.count("sound bun_place"), 3u + 2u) << r.all();  // each onto the cloth, two back
    EXPECT_EQ(r.count("sound success"), 1u) << r.all();
    EXPECT_TRUE(r.has("scene Hotdog_2")) << r.all();
    EXPECT_GT(r.timeOf("scene Hotdog_2"), r.timeOf("sound success") + 2.0);
    EXPECT_EQ(r.count("loop bun_cutting"), r.count("stop bun_cutting")) << r.all();
    EXPECT_EQ(r.err.find("missing reference"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace hotdog1
