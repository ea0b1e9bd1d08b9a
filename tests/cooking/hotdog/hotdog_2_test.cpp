// The frying scene, played from its real scene file like a child would, and through the game
// executable with its script.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>

#include "app/game_run.hpp"
#include "cooking/hotdog/hotdog_2_fixture.hpp"
#include "engine/time/clock.hpp"
#include "engine/ui/input.hpp"
#include "engine/ui/screen.hpp"
#include "engine/ui/ui.hpp"

using namespace eng;

namespace hotdog2 {
namespace {

// One frame of the scene's clock. Sounds and steps can change only as frames run, so the timing
// checks below allow one or two of these, about 0.017 or 0.033 s, plus 1e-6 for rounding.
constexpr double dt = 1.0 / 60;

// Reads how opaque an object's picture is, from 0 for unseen to 1 for solid. The object must carry
// an Image, as the pointer is used unchecked.
float alphaOf(Object* o) { return o->getComponent<Image>()->color.a; }

// One whole playthrough in order: each part starts from the state the part before it left, and
// steps->count() goes 0, 1, 2, 3, 4 as the stove lights, the bottle gets home, the frying ends and
// the stove goes off. Moving or dropping a part breaks the ones after it.
TEST_F(PanScene, StoveOnOilPouredThreeSausagesFriedStoveOffThenTheNextButton) {
    // lockKey() reads true while an item accepts the child's hand. At the start that is the stove
    // alone; the tap below passes the turn to the bottle.
    EXPECT_TRUE(stove->lockKey());
    EXPECT_FALSE(bottle->lockKey());
    EXPECT_EQ(tongs->state(), HotdogClamp::wait);

    // The stove lights.
    tapStove();
    EXPECT_EQ(steps->count(), 1);
    EXPECT_EQ(stove->object().getComponent<Image>()->sprite.name(), "Sprite/stove_btn_on");
    EXPECT_EQ(count("sound tong"), 1u);
    EXPECT_EQ(count("loop stove"), 1u);
    EXPECT_FALSE(stove->lockKey());
    EXPECT_TRUE(bottle->lockKey());
    // The step now holds the bottle and the oil as the two ends of the way the finger shows.
    EXPECT_EQ(steps->origin.get(), &bottle->object());
    EXPECT_EQ(steps->target.get(), oil);

    // The oil: the bottle onto the pan, then it pours by itself for 5 s.
    hand.press(screenOf(*bottlePic()));
    // The drag stops at the first frame in which the bottle gives up its lock, so `touched` is the
    // moment of contact. pourOil() would run its full 16 frames and blur the times measured from
    // here.
    ASSERT_TRUE(dragUntil(screenOf(*oil), [&] { return !bottle->lockKey(); }));
    double touched = Time::time();
    hand.release();
    // Measured from the touch, the sound starts at 1 s, stops at 4 s and the bottle is home at 5
    // s. The waits are thus about 1, 3 and 1 s, and the limits of 120, 240 and 120 frames give 2,
    // 4 and 2 s.
    ASSERT_TRUE(until([&] { return count("loop oil_pouring") == 1; }, 120));
    EXPECT_NEAR(Time::time() - touched, 1.0, 2 * dt + 1e-6);
    ASSERT_TRUE(until([&] { return count("stop oil_pouring") == 1; }, 240));
    EXPECT_NEAR(Time::time() - touched, 4.0, 2 * dt + 1e-6);
    EXPECT_NEAR(oil->transform().localScale().x, 1.0f, 1e-3) << "the oil has spread";
    EXPECT_EQ(tongs->state(), HotdogClamp::wait) << "the tongs wait for the bottle to get home";
    ASSERT_TRUE(until([&] { return steps->count() == 2; }, 120));
    EXPECT_NEAR(Time::time() - touched, 5.0, 2 * dt + 1e-6);
    // The step counts only once the bottle is back at its resting place, and the tongs are armed
    // by that same moment.
    EXPECT_NEAR(Vec3::distance(bottle->transform().position(), bottle->oldPos), 0, 1e-3);
    EXPECT_EQ(tongs->state(), HotdogClamp::shouldDo);

    // Three sausages with the tongs.
    Vec3 spot = world::findPath("Canvas/pan/sausage_spot")->transform().position();
    // Each carry is a full press, drag and release. The places step by (2, 5) from the spot:
    // number 0 lies at (-1, 0), number 1 at (1, 5) and number 2 at (3, 10). The 0.3 of slack is
    // for the bubbling, which begins with the third.
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE("sausage " + std::to_string(i));
        carry(i);
        HotdogSausage& s = *sausage[i];
        EXPECT_TRUE(s.inPan());
        EXPECT_EQ(tongs->count(), i + 1);
        EXPECT_EQ(s.object().parent(), world::findPath("Canvas/sausages"));
        EXPECT_NEAR(s.transform().localEulerAngles().z, 15, 1e-3);
        EXPECT_NEAR(s.transform().localScale().x, 0.8f, 1e-4);
        EXPECT_NEAR(Vec3::distance(s.transform().position(), spot + Vec3{2.0f * i - 1, 5.0f * i, 0}), 0, 0.3)
            << "side by side (it bubbles from the third on)";
        EXPECT_FALSE(s.object().getComponent<PolygonCollider2D>()) << "it cannot be picked again";
    }
    // Later siblings are drawn over earlier ones, so the first sausage dropped has to end as the
    // last of the three, at index 2.
    EXPECT_EQ(sausage[0]->object().siblingIndex(), 2) << "number 0 drawn on top";

    // Frying runs 10 s by itself.
    EXPECT_NEAR(Vec3::distance(tongs->transform().position(), tongs->oldPos), 0, 1e-3);
    EXPECT_TRUE(slider->activeSelf());
    EXPECT_TRUE(smoke->activeSelf());
    // The start time is checked before use, as the 10 s below would mean nothing without a
    // recorded start.
    double frying = timeOf("loop frying");
    ASSERT_GT(frying, 0);
    // 700 frames are about 11.7 s, enough for the 10 s of frying with some room, while a pan that
    // never finishes still ends the test.
    ASSERT_TRUE(until([&] { return steps->count() == 3; }, 700));
    EXPECT_NEAR(Time::time() - frying, 10.0, 2 * dt + 1e-6);
    // Exact equality is meant: the sound stops in the very frame that counts the step, so both
    // read the same clock value.
    EXPECT_EQ(timeOf("stop frying"), Time::time());
    EXPECT_FALSE(slider->activeSelf());
    for (auto* s : sausage) EXPECT_NEAR(alphaOf(s->object().child(0)), 1.0f, 1e-3) << "cooked";
    EXPECT_NEAR(alphaOf(oil), 0.0f, 1e-3) << "the oil has soaked away";
    // The stove is armed a second time, now for the tap that turns it off.
    EXPECT_TRUE(stove->lockKey());

    // Stove off: the bubbling stops, and the scene ends.
    frames(20);
    tapStove();
    EXPECT_EQ(steps->count(), 4);
    EXPECT_EQ(stove->object().getComponent<Image>()->sprite.name(), "Sprite/stove_btn_off");
    EXPECT_EQ(count("stop stove"), 1u);
    // The place is taken right after the tap and compared exactly one second later, so even a tiny
    // leftover movement would show.
    Vec3 still = sausage[1]->transform().position();
    frames(60);
    EXPECT_EQ(sausage[1]->transform().position(), still) << "no more bubbling";
    EXPECT_EQ(count("sound success"), 1u);
    EXPECT_TRUE(success->activeSelf());
    double done = timeOf("sound success");
    // One of the two seconds has already gone by in the 60 frames above. The time is still
    // measured from the success sound itself, so that wait does not shift the check.
    ASSERT_TRUE(until([&] { return next->activeSelf(); }, 200));
    EXPECT_NEAR(Time::time() - done, 2.0, dt + 1e-6);

    hand.tap(screenOf(*next));
    frames(2);
    EXPECT_EQ(count("host gamePause 1 Hotdog_2"), 1u) << "leaving the frying scene is an ad break";
    EXPECT_EQ(scenes::activeName(), "Hotdog_3");
}

TEST_F(PanScene, WhileDraggedTheBottleAndTheTongsDrawAboveAllButTheFinger) {
    using testing_support::drawnOnTop;
    // The bottle takes no press until the stove is lit, so this tap has to come first.
    tapStove();
    Object* plate = world::findPath("Canvas/plate");
    // The bottle over the plate and round the top to the vent, clear of the pan.
    hand.press(screenOf(*bottlePic()));
    // The way round matters: touching the pan would start the pour and take the bottle out of the
    // hand before all three places were checked.
    for (Vec2 to : {screenOf(*plate), Vec2{260, 600}, screenOf(*world::findPath("Canvas/vent"))}) {
        hand.moveTo(to, 10);
        EXPECT_TRUE(drawnOnTop(bottle->object(), finger));
    }
    hand.release();
    // The raise lasts only as long as the drag. Once let go, the bottle must drop back into its
    // usual drawing order.
    EXPECT_FALSE(drawnOnTop(bottle->object(), finger)) << "home by the stove";
    ASSERT_NO_FATAL_FAILURE(pourOil());
    ASSERT_TRUE(until([&] { return steps->count() == 2; }, 400));

    // The tongs with a sausage over the plate and the knob.
    hand.press(screenOf(*tongsPic()));
    hand.moveTo(jawsOn(screenOf(sausage[0]->object())), 16);
    // Without a sausage in the jaws the loop below would check the tongs alone, so the pick is
    // made certain first.
    ASSERT_TRUE(tongs->isUsing());
    for (Vec2 to : {screenOf(*plate) + Vec2{-150, 0}, screenOf(stove->object())}) {
        hand.moveTo(to, 10);
        EXPECT_TRUE(drawnOnTop(tongs->object(), finger));
    }
    hand.release();
    EXPECT_FALSE(drawnOnTop(tongs->object(), finger));
}

TEST_F(PanScene, OnATabletAndALongPhoneTheSausagesFryJustTheSame) {
    struct Case {
        int w, h;
    } cases[] = {{1024, 768}, {2400, 1080}};
    // The screens are 4:3 and 20:9, one squarer and one much longer. The size is set before the
    // scene is loaded, so the layout is built for it.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        screen::setSize(c.w, c.h);
        ASSERT_TRUE(scenes::activateNow("Hotdog_2"));
        frame();
        // Loading the scene again replaces its objects, so the pointers from SetUp() are stale
        // here and must be looked up before any gesture uses them.
        ASSERT_NO_FATAL_FAILURE(lookUp());
        // An ASSERT inside a helper returns only from that helper. The wrapper also stops the
        // test, which would otherwise carry sausages with tongs that are not armed.
        ASSERT_NO_FATAL_FAILURE(readyTheTongs());
        for (int i = 0; i < 3; ++i) carry(i);
        EXPECT_EQ(tongs->count(), 3);
        ASSERT_TRUE(until([&] { return steps->count() == 3; }, 700));
        tapStove();
        EXPECT_EQ(steps->count(), 4);
    }
}

TEST_F(PanScene, TheStoveButtonTakesOnlyTheTapItIsArmedFor) {
    tapStove();
    ASSERT_EQ(steps->count(), 1);
    // The first tap used up the stove's turn, so these must neither move the count on, click again
    // nor change the picture.
    for (int k = 0; k < 3; ++k) tapStove();  // straight after, and again
    EXPECT_EQ(steps->count(), 1);
    EXPECT_EQ(count("sound tong"), 1u);
    EXPECT_EQ(stove->object().getComponent<Image>()->sprite.name(), "Sprite/stove_btn_on");
    ASSERT_NO_FATAL_FAILURE(pourOil());
    ASSERT_TRUE(until([&] { return steps->count() == 2; }, 400));
    // The stove takes its second tap only when frying is over, at count 3. With the count at 2 the
    // flame has to stay on.
    tapStove();  // during the sausages
    EXPECT_EQ(steps->count(), 2);
    EXPECT_EQ(count("stop stove"), 0u);
}

TEST_F(PanScene, TheBottleLetGoAwayFromThePanGoesHomeAndStartsItsHopAndTheFingerOver) {
    tapStove();
    hand.press(screenOf(*bottlePic()));
    EXPECT_FALSE(finger->activeSelf());
    // 300 above the oil keeps the bottle off the pan, so this release is a miss and not a pour.
    hand.moveTo(screenOf(*oil) + Vec2{0, 300}, 12);  // above the pan, not on it
    frames(20);
    hand.release();
    // A miss does not use up the bottle's turn: it stays armed for another try, and it is home
    // with the release, without a wait.
    EXPECT_TRUE(bottle->lockKey());
    EXPECT_NEAR(Vec3::distance(bottle->transform().position(), bottle->oldPos), 0, 1e-3);
    EXPECT_TRUE(bottle->object().child(0)->activeSelf()) << "its shadow is back";
    EXPECT_EQ(bottle->object().child(1)->transform().localPosition(), Vec3{}) << "the hop starts from rest";
    // The hop is started anew and not picked up where the press broke it off, hence a time of zero
    // along with the child's zero offset.
    EXPECT_NEAR(bottle->seq.elapsed(), 0, 1e-6);
    EXPECT_EQ(count("sound button_up"), 1u);
    frames(2);
    EXPECT_TRUE(finger->activeSelf()) << "the glide from the bottle to the oil starts again";
    // A glide that merely went on could be anywhere along the way. Being within 5 of the bottle
    // after two frames shows that it began again.
    EXPECT_LT(Vec3::distance(finger->transform().position(), bottle->transform().position()), 5);
    EXPECT_EQ(steps->count(), 1);
    EXPECT_EQ(count("loop oil_pouring"), 0u);
}

TEST_F(PanScene, TongsHoldOneSausageAtATimeAndLetGoOffThePanItGoesBackToThePlate) {
    ASSERT_NO_FATAL_FAILURE(readyTheTongs());
    HotdogSausage& first = *sausage[0];
    Vec3 home = first.oldPos;
    hand.press(screenOf(*tongsPic()));
    hand.moveTo(jawsOn(screenOf(first.object())), 16);
    ASSERT_TRUE(tongs->isUsing());
    EXPECT_EQ(tongs->nowSausage.get(), &first.object());
    // The jaws hold a sausage straight, at 0 degrees. On the plate it lies at 25, as checked after
    // the release below, and in the pan at 15.
    EXPECT_NEAR(first.transform().localEulerAngles().z, 0, 1e-3);

    // Over the second one while holding the first: it stays where it lies.
    Vec3 second = sausage[1]->transform().position();
    // The jaws pass right over a second sausage. A pick here would swap nowSausage, move the
    // second one and bring the tong sound to 3.
    hand.moveTo(jawsOn(screenOf(sausage[1]->object())), 10);
    EXPECT_EQ(tongs->nowSausage.get(), &first.object());
    EXPECT_EQ(sausage[1]->transform().position(), second);
    EXPECT_EQ(count("sound tong"), 2u) << "the stove's, then one pick";

    // Let go away from the pan.
    hand.moveTo(screenOf(*pan) + Vec2{0, 330}, 10);
    hand.release();
    EXPECT_FALSE(tongs->isUsing());
    EXPECT_FALSE(first.inPan());
    EXPECT_EQ(first.object().parent(), world::findPath("Canvas/sausages"));
    EXPECT_NEAR(Vec3::distance(first.transform().position(), home), 0, 1e-3);
    EXPECT_NEAR(first.transform().localEulerAngles().z, 25, 1e-3);
    EXPECT_NEAR(Vec3::distance(tongs->transform().position(), tongs->oldPos), 0, 1e-3);
    EXPECT_EQ(tongs->nowPointObj.get(), world::findPath("Canvas/sausages")->child(0))
        << "the hint points at the first one on the plate";
    frames(2);
    EXPECT_TRUE(finger->activeSelf());
}

TEST_F(PanScene, AfterAFirstDropTheChildMayPickTheNextStraightAwayAndTheThirdSendsTheTongsHome) {
    ASSERT_NO_FATAL_FAILURE(readyTheTongs());
    hand.press(screenOf(*tongsPic()));
    // One press lasts through all three rounds, which is why carry() is not used: it presses anew
    // each time. The tongs must drop and pick again without being let go.
    for (int i = 0; i < 3; ++i) {
        hand.moveTo(jawsOn(screenOf(sausage[i]->object())), 16);
        if (i < 2) {
            EXPECT_TRUE(tongs->isUsing()) << i;
            frames(3);
            EXPECT_TRUE(finger->activeSelf()) << "the finger shows the way to the pan";
        }
        hand.moveTo(jawsOn(screenOf(*oil)), 16);
        EXPECT_TRUE(sausage[i]->inPan()) << i;
    }
    // Still held: the tongs are home all the same and cannot be taken again.
    EXPECT_NEAR(Vec3::distance(tongs->transform().position(), tongs->oldPos), 0, 1e-3);
    // The pointer is still down after the third drop. Moving it must not pull the tongs along, as
    // their work is done.
    hand.moveTo(screenOf(*oil), 8);
    EXPECT_NEAR(Vec3::distance(tongs->transform().position(), tongs->oldPos), 0, 1e-3);
    hand.release();
    // Earlier presses have already made this sound, so the refused press is judged by the count
    // not growing.
    size_t downs = count("sound button_down");
    hand.press(screenOf(*tongsPic()));
    hand.moveTo(screenOf(*oil), 8);
    hand.release();
    EXPECT_EQ(count("sound button_down"), downs);
    EXPECT_NEAR(Vec3::distance(tongs->transform().position(), tongs->oldPos), 0, 1e-3);
}

TEST_F(PanScene, LeavingHalfWayByTheBackButtonOrKeyLeavesNothingSounding) {
    struct Case {
        bool key;
        const char* scene;
    } cases[] = {{false, "ChooseFoodType"}, {true, "Main"}};
    for (auto& c : cases) {
        SCOPED_TRACE(c.scene);
        // The scene is loaded for each case because the one before it ended somewhere else.
        ASSERT_TRUE(scenes::activateNow("Hotdog_2"));
        frame();
        ASSERT_NO_FATAL_FAILURE(lookUp());
        ASSERT_NO_FATAL_FAILURE(readyTheTongs());
        for (int i = 0; i < 3; ++i) carry(i);
        // One second into the ten of frying, so if the sound stops below, it is the leaving that
        // stopped it.
        frames(60);
        // More starts than stops means the clip is sounding now. Without this the checks after
        // leaving could pass on a silent pan.
        ASSERT_GT(count("loop frying"), count("stop frying"));
        if (c.key)
            input::pushKey(input::Key::Escape);
        else
            hand.tap(screenOf(*world::findPath("Canvas/back")));
        frames(3);
        EXPECT_EQ(scenes::activeName(), c.scene);
        // Starts are compared with stops instead of with a fixed number, so the check holds
        // however many rounds the trace covers.
        for (const char* clip : {"stove", "frying", "oil_pouring"})
            EXPECT_EQ(count(std::string("loop ") + clip), count(std::string("stop ") + clip)) << clip;
        EXPECT_TRUE(longClipsSounding().empty());
    }
}

TEST_F(PanScene, TongsPressedDuringThePourAndHeldStayPutOnceArmed) {
    tapStove();
    pourOil();
    // pourOil() returns while the pour is still running, so the tongs are not armed when the next
    // line presses them.
    ASSERT_EQ(steps->count(), 1);
    hand.press(screenOf(*tongsPic()));  // the bottle is still pouring
    ASSERT_TRUE(until([&] { return steps->count() == 2; }, 400));
    EXPECT_EQ(tongs->state(), HotdogClamp::shouldDo);
    // The press came before the tongs' turn and stays refused for as long as it is held, even
    // though their state has changed meanwhile. Only a new press can take them.
    hand.moveTo(jawsOn(screenOf(sausage[0]->object())), 16);
    EXPECT_NEAR(Vec3::distance(tongs->transform().position(), tongs->oldPos), 0, 1e-3);
    EXPECT_FALSE(tongs->isUsing());
    hand.release();
    // Lifted and pressed again, they work.
    carry(0);
    EXPECT_TRUE(sausage[0]->inPan());
}

TEST_F(PanScene, LeftIdleAtEachStepTheFingerKeepsShowingTheWay) {
    // Two blinks every 3 s make about 8 in 12 s, so asking for 6 leaves room for a late start.
    EXPECT_GE(idleShows(*finger, 12), 6) << "two blinks over the stove button every 3 s";
    // Watching must not move the game on: the count stays put through each idle stretch, and only
    // the gestures between them advance it.
    EXPECT_EQ(steps->count(), 0);
    tapStove();
    EXPECT_GE(idleShows(*finger, 20), 2) << "the glide from the bottle to the oil";
    EXPECT_EQ(steps->count(), 1);
    pourOil();
    ASSERT_TRUE(until([&] { return steps->count() == 2; }, 400));
    EXPECT_GE(idleShows(*finger, 20), 2) << "the glide from the tongs to a sausage";
    EXPECT_EQ(tongs->count(), 0);
}

TEST_F(PanScene, TheVentOnTheWallTurnsAndLightsUpWhilePressedWithoutTouchingTheCooking) {
    Object* vent = world::findPath("Canvas/vent");
    Object* fan = world::findPath("Canvas/vent/fan");
    Object* glow = world::findPath("Canvas/vent/glow");
    ASSERT_TRUE(vent && fan && glow);
    float before = fan->transform().localEulerAngles().z;
    frames(6);
    // Six frames are 0.1 s, and at 500 degrees a second that is 50. The angle may pass 360 on the
    // way: from 350 to 40 the difference is -310, plus 720 gives 410, and the remainder is 50.
    // Adding 720 keeps the value positive whichever way it wraps.
    float turned = std::fmod(fan->transform().localEulerAngles().z - before + 720.0f, 360.0f);
    EXPECT_NEAR(turned, 50, 0.5) << "500 degrees a second";
    EXPECT_FALSE(glow->activeSelf());
    hand.press(screenOf(*vent));
    EXPECT_TRUE(glow->activeSelf());
    frames(10);
    hand.release();
    EXPECT_FALSE(glow->activeSelf());
    // The vent is a toy beside the cooking: pressing it neither counts as a step nor uses up the
    // stove's turn.
    EXPECT_EQ(steps->count(), 0);
    EXPECT_TRUE(stove->lockKey());
}

// The executable plays the scene's script: the same road through the real game loop.
TEST(PanRun, TheScriptFriesThreeSausagesAndLeavesWithAnAdBreak) {
    std::string script = testing_support::readScript("hotdog_2.script");
    // An empty script would play nothing and make the failures below hard to read, so it is ruled
    // out first.
    ASSERT_FALSE(script.empty());
    auto r = testing_support::runScene("Hotdog_2", 30, script);
    ASSERT_EQ(r.exitCode, 0) << r.all();
    EXPECT_EQ(r.count("sound sausage"), 3u) << r.all();
    EXPECT_EQ(r.count("sound success"), 1u) << r.all();
    double frying = r.timeOf("loop frying");
    ASSERT_GT(frying, 0) << r.all();
    EXPECT_NEAR(r.timeOf("stop frying") - frying, 10.0, 0.02);
    // The order matters here, not the gap: the stove can be turned off only after the frying has
    // ended.
    EXPECT_GT(r.timeOf("stop stove"), r.timeOf("stop frying"));
    EXPECT_TRUE(r.has("host gamePause 1 Hotdog_2")) << r.all();
    // The next button comes up 2 s after the success sound, so the pause that leaving causes has
    // to be later still.
    EXPECT_GT(r.timeOf("host gamePause 1 Hotdog_2"), r.timeOf("sound success") + 2.0);
    EXPECT_EQ(r.err.find("missing reference"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace hotdog2
