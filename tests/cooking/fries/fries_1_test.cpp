// The potato-washing scene, loaded from its real scene file and played with the pointer as a
// child would: tap on, three potatoes into the basin, rubbed clean, onto the plate, tap off.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "app/game_run.hpp"
#include "cooking/fries/wash_potato.hpp"
#include "cooking/fries/wash_step.hpp"
#include "cooking/fries/water_control.hpp"
#include "cooking/scene_fixture.hpp"
#include "engine/core/object.hpp"
#include "engine/core/scenes.hpp"
#include "engine/core/world.hpp"
#include "engine/time/clock.hpp"
#include "engine/ui/input.hpp"
#include "engine/ui/particles.hpp"
#include "engine/ui/ui.hpp"

using namespace eng;
using game::fries::WashPotato;
using game::fries::WashStep;
using game::fries::WaterControl;

namespace {

void expectNear(Vec3 a, Vec3 b, const char* what = "") {
    EXPECT_LT(Vec3::distance(a, b), 1e-3f)
        << what << ": (" << a.x << ", " << a.y << ") vs (" << b.x << ", " << b.y << ")";
}

// rfind with start 0 can match at the head of the line alone, so this is a prefix test: "loop
// wash" passes, while lines beginning with "log" or "scene" do not.
bool isSound(const std::string& line) {
    for (const char* k : {"sound ", "loop ", "stop ", "pause ", "resume "})
        if (line.rfind(k, 0) == 0) return true;
    return false;
}

// Loads the washing scene and keeps pointers to its objects for the tests. The pointers belong to
// the scene loaded in SetUp, so a test that activates the scene again has to look up what it uses.
// The tests send input through hand, let frames pass and read the object state and the sound
// trace.
class WashScene : public testing_support::CookingSceneTest {
  protected:
    // The cutting scene may not be in the tree yet: a stand-in behind the real assets.
    WashScene()
        : CookingSceneTest({.name = "Fries_1",
                            .dataTag = "wash-data",
                            .patience = 600,
                            .standIns = {"Fries_2"}}) {}

    void SetUp() override {
        // A fatal failure in the base SetUp merely returns from that function; the wrapper makes
        // this one return too, before the lookups below dereference objects of a scene that did
        // not load.
        ASSERT_NO_FATAL_FAILURE(CookingSceneTest::SetUp());
        // The first frame was the tap's turn.
        step = world::find("steps")->getComponent<WashStep>();
        tap = world::find("tap");
        water = world::find("tap")->getComponent<WaterControl>();
        for (int i = 0; i < 3; ++i)
            potato[i] = world::find("potato_" + std::to_string(i))->getComponent<WashPotato>();
        finger = world::findPath("Canvas/finger");
        next = world::findPath("Canvas/next");
        success = world::findPath("Canvas/success");
        ASSERT_TRUE(step && water && finger && next && success);
    }

    using CookingSceneTest::screenOf;
    // Declaring screenOf here would hide the base class's own, which the using line above brings
    // back for calls such as screenOf(*tap).
    Vec2 screenOf(const WashPotato* p) const { return ui::screenCentre(p->object()); }
    Vec2 screenOf(const char* name) const { return ui::screenCentre(*world::find(name)); }

    // Waits for the step count to go from 0 to 1, which happens about 1 s after the tap; 90 frames
    // allow 1.5 s. The ASSERT returns from the helper alone, so a caller that must stop wraps the
    // call in ASSERT_NO_FATAL_FAILURE.
    void openTap() {
        hand.tap(screenOf(*tap));
        ASSERT_TRUE(until([&] { return step->count() == 1; }, 90));
    }
    // Pressed and dragged into the basin; the finger stays down.
    void intoWater(WashPotato* p) {
        hand.press(screenOf(p));
        hand.moveTo(screenOf("water"), 20);
        ASSERT_EQ(p->state(), WashPotato::inWater);
    }
    // Rubbed back and forth over it, 80 px either side, until it is clean. Every counted pixel
    // (the first from the screen origin, where the count starts) fades the dirt and fills the
    // bar by 1/9,600; it comes clean on the move that completes 9,600 px.
    void rubClean(WashPotato* p) {
        auto* dirt = p->dirtSpite->getComponent<Image>();
        auto* bar = p->slider->getComponent<Slider>();
        Vec2 c = screenOf(p);
        Vec2 last{p->mouseOldPos.x, p->mouseOldPos.y};
        // Takes over dirt that is already gone, so the helper also works on a partly washed
        // potato: with half of kFullDirt left, travel starts at 4,800 px.
        float travel = (1 - p->allDistance / WashPotato::kFullDirt) * 9600;
        // After the first move a stroke is 160 px long and 60 strokes make 9,600 px, so 400 moves
        // are ample; the bound keeps a potato that does not come clean from looping for ever.
        for (int k = 0; k < 400 && p->state() == WashPotato::inWater; ++k) {
            // A potato still in the water must have budget left; reaching 9,600 px without the
            // change of state is a failure.
            ASSERT_LT(travel, 9600) << "still dirty after the whole budget";
            hand.moveTo(c + Vec2{k % 2 == 0 ? 80.0f : -80.0f, 0}, 1);
            travel += (hand.at() - last).length();
            last = hand.at();
            EXPECT_NEAR(dirt->color.a, std::max(0.0f, 1 - travel / 9600), 1e-3);
            EXPECT_NEAR(bar->value(), std::min(1.0f, travel / 9600), 1e-3);
        }
        EXPECT_EQ(p->state(), WashPotato::clean);
        // The half pixel leaves room for the rounding of the float sum.
        EXPECT_GE(travel, 9600 - 0.5f);
    }

    WashStep* step = nullptr;
    Object* tap = nullptr;
    WaterControl* water = nullptr;
    WashPotato* potato[3] = {};
    Object* finger = nullptr;
    Object* next = nullptr;
    Object* success = nullptr;
};

TEST_F(WashScene, TapThreePotatoesAndTapAgainThenTheNextButtonTwoSecondsAfterTheSuccess) {
    // The tap's turn: the finger blinks over it, it wiggles, the potatoes wait.
    EXPECT_EQ(step->count(), 0);
    EXPECT_TRUE(finger->activeSelf());
    expectNear(finger->transform().position(), tap->transform().position(), "finger over the tap");
    EXPECT_TRUE(water->seq.isActive());
    for (auto* p : potato) EXPECT_EQ(p->state(), WashPotato::wait);

    hand.tap(screenOf(*tap));
    double opened = Time::time();
    EXPECT_EQ(count("loop water_tap"), 1u);
    EXPECT_EQ(tap->getComponent<Image>()->sprite, water->openSprite);
    EXPECT_FALSE(finger->activeSelf());
    EXPECT_TRUE(water->waterStream->activeSelf());
    EXPECT_TRUE(water->waterInBasen->activeSelf());
    ASSERT_TRUE(until([&] { return step->count() == 1; }, 90));
    EXPECT_NEAR(Time::time() - opened, 1.0, 2.5 * dt);  // the sequence starts a frame late
    EXPECT_EQ(water->waterInBasen->transform().localScale(), (Vec3{1, 1, 1}));
    for (auto* p : potato) EXPECT_EQ(p->state(), WashPotato::outWater);
    EXPECT_EQ(step->origin.get(), &potato[0]->object());
    EXPECT_EQ(step->target.get(), world::find("water"));

    int done = 0;
    for (int i : {1, 0, 2}) {  // a child takes them in any order
        WashPotato* p = potato[i];
        Object* slot = p->object().parent();
        // A Ref turns false when its object is destroyed, which the raw pointer cannot tell; it is
        // checked once the potato is on the plate.
        Ref<Object> home(slot);
        // The trace grows over the three rounds, so sounds are compared with a count taken just
        // before the action.
        size_t downs = count("sound button_down");
        hand.press(screenOf(p));
        EXPECT_EQ(count("sound button_down"), downs + 1);
        EXPECT_EQ(p->object().parent(), &step->object()) << "lifted out of its slot";
        EXPECT_FALSE(p->object().child(0)->activeSelf());
        EXPECT_FALSE(step->isRoutineRunning("PlayerTips"));
        EXPECT_FALSE(finger->activeSelf());

        size_t washes = count("loop wash");
        hand.moveTo(screenOf("water"), 20);
        ASSERT_EQ(p->state(), WashPotato::inWater);
        EXPECT_EQ(count("loop wash"), washes + 1);
        // Exact equality holds because the potato snaps to the marker in_water and no longer
        // follows the finger.
        EXPECT_EQ(p->transform().position(), world::find("in_water")->transform().position());
        EXPECT_EQ(p->transform().localEulerAngles(), (Vec3{0, 0, -30}));
        EXPECT_TRUE(p->inWaterSpite->activeSelf());
        EXPECT_TRUE(p->slider->activeSelf());
        EXPECT_TRUE(p->isRoutineRunning("FingerUpDown"));
        // While one potato is in the basin, those not yet done go back to wait, so a second one
        // cannot be picked up.
        for (auto* other : potato) {
            if (other != p && other->state() != WashPotato::done) {
                EXPECT_EQ(other->state(), WashPotato::wait);
            }
        }

        rubClean(p);
        EXPECT_EQ(p->dirtSpite->getComponent<Image>()->color.a, 0);
        EXPECT_FALSE(p->slider->activeSelf());
        EXPECT_FALSE(p->inWaterSpite->activeSelf());
        EXPECT_FALSE(p->isRoutineRunning("FingerUpDown"));
        // Both the step and the potatoes have a routine called PlayerTips. The step's leads to the
        // water and stopped at the pickup; this one belongs to the potato and leads to the plate.
        EXPECT_TRUE(p->isRoutineRunning("PlayerTips"));
        EXPECT_EQ(p->target, p->donePos);
        EXPECT_EQ(count("stop wash"), washes + 1);

        int before = step->count();
        size_t crumbs = count("sound crumbs");
        Vec2 from = hand.at(), to = ui::screenCentre(*world::find("plate"));
        // Moves a twentieth of the way per frame and stops in the frame that makes the potato
        // done. Moves beyond it would run more frames, and the count would already have gone on
        // when it is checked.
        for (int k = 1; k <= 20 && p->state() != WashPotato::done; ++k)
            hand.moveTo(from + (to - from) * (k / 20.0f), 1);
        ASSERT_EQ(p->state(), WashPotato::done);
        EXPECT_EQ(step->count(), before) << "the count moves on a frame later";
        EXPECT_EQ(p->object().parent(), p->donePos.get());
        EXPECT_EQ(p->transform().localScale(), (Vec3{0.7f, 0.7f, 1}));
        EXPECT_EQ(p->transform().localPosition(), (Vec3{0, 0, 0}));
        EXPECT_FALSE(home) << "the emptied slot is gone";
        EXPECT_FALSE(p->isRoutineRunning("PlayerTips"));
        EXPECT_EQ(count("sound crumbs"), crumbs);
        frame();
        EXPECT_EQ(step->count(), before + 1);
        EXPECT_EQ(count("sound crumbs"), crumbs + 1);
        hand.release();
        ++done;
        for (auto* other : potato) {
            if (other->state() != WashPotato::done) {
                EXPECT_EQ(other->state(), WashPotato::outWater);
            }
        }
        if (done < 3) {
            EXPECT_TRUE(step->isRoutineRunning("PlayerTips"));
        }
    }
    EXPECT_EQ(world::findPath("Canvas/potatos")->childCount(), 0u);

    // The tap's turn again.
    EXPECT_EQ(step->count(), 4);
    EXPECT_TRUE(step->isRoutineRunning("FingerStay"));
    // A tap that no longer waits takes a press again; since the opening it has ignored them. The
    // count of 4 is one for the open tap and three for the potatoes.
    EXPECT_FALSE(water->isWait());
    EXPECT_TRUE(water->seq.isActive());
    hand.tap(screenOf(*tap));
    double closed = Time::time();
    EXPECT_EQ(count("stop water_tap"), 1u);
    EXPECT_EQ(tap->getComponent<Image>()->sprite, water->oldSprite);
    EXPECT_FALSE(step->isRoutineRunning("FingerStay"));
    ASSERT_TRUE(until([&] { return count("sound success") == 1; }, 120));
    double succeeded = timeOf("sound success");
    EXPECT_NEAR(succeeded - closed, 1.2, 2.5 * dt);
    EXPECT_EQ(step->count(), 5);
    EXPECT_FALSE(water->waterStream->activeSelf());
    EXPECT_FALSE(water->waterInBasen->activeSelf());
    EXPECT_TRUE(success->activeSelf());
    EXPECT_TRUE(success->getComponent<ParticleSystem>()->isPlaying());
    EXPECT_FALSE(finger->activeSelf());
    EXPECT_FALSE(next->activeSelf());
    ASSERT_TRUE(until([&] { return next->activeSelf(); }, 200));
    EXPECT_NEAR(Time::time() - succeeded, 2.0, 1.5 * dt);
    EXPECT_EQ(count("sound success"), 1u);

    hand.tap(screenOf(*next));
    frame();
    EXPECT_EQ(scenes::activeName(), "Fries_2");
    EXPECT_EQ(count("scene Fries_2"), 1u);
}

TEST_F(WashScene, TheTapIgnoresPressesUntilItIsItsTurnAgain) {
    hand.tap(screenOf(*tap));
    EXPECT_TRUE(water->isWait());
    struct Moment {
        const char* when;
        int frames;
    } moments[] = {{"while it opens", 20}, {"once open", 60}, {"with a potato in the water", 0}};
    for (auto& m : moments) {
        // The frames add up over the rounds: 20 frames after the opening tap fall inside its 1 s,
        // and the 90 frames further down carry the first round past it.
        frames(m.frames);
        if (std::string(m.when) == "with a potato in the water") {
            intoWater(potato[0]);
            hand.release();
        }
        int before = step->count();
        hand.tap(screenOf(*tap));
        // Closing takes about 1.2 s, so 1.5 s of waiting would bring out a close that a press had
        // started by mistake.
        frames(90);
        EXPECT_EQ(tap->getComponent<Image>()->sprite, water->openSprite) << m.when;
        EXPECT_EQ(count("stop water_tap"), 0u) << m.when;
        EXPECT_TRUE(water->isWait()) << m.when;
        // In the first round the count is 0 before the press and becomes 1 because the opening
        // runs to its end; later it stays at 1. max(before, 1) covers both.
        EXPECT_EQ(step->count(), std::max(before, 1)) << m.when;
    }
}

TEST_F(WashScene, PressingAWaitingPotatoDoesNothing) {
    struct Case {
        const char* when;
        bool tapOpen;
        int inWater;  // a potato already in the basin, or -1
        int pressed;
    } cases[] = {{"before the tap runs", false, -1, 0}, {"while another is washed", true, 0, 1}};
    // The second case goes on in the scene of the first, which is possible because the first must
    // leave potato 0 waiting in its slot.
    for (auto& c : cases) {
        if (c.tapOpen) openTap();
        if (c.inWater >= 0) {
            intoWater(potato[c.inWater]);
            hand.release();
        }
        WashPotato* p = potato[c.pressed];
        ASSERT_EQ(p->state(), WashPotato::wait) << c.when;
        Object* slot = p->object().parent();
        Vec3 rest = p->transform().position();
        // Remembers the length of the trace, so that just the lines written during the gesture are
        // searched; log lines are allowed there, sound lines are not.
        size_t sounds = trace.size();
        hand.press(screenOf(p));
        hand.moveTo(screenOf("water"), 20);
        hand.release();
        EXPECT_EQ(p->state(), WashPotato::wait) << c.when;
        EXPECT_EQ(p->object().parent(), slot) << c.when;
        EXPECT_EQ(p->transform().position(), rest) << c.when;
        EXPECT_TRUE(p->object().child(0)->activeSelf()) << c.when;
        for (size_t i = sounds; i < trace.size(); ++i)
            if (isSound(trace[i].text)) ADD_FAILURE() << c.when << ": " << trace[i].text;
    }
}

TEST_F(WashScene, APotatoGrabbedWhileTheTapOpensIsOnlyTakenByTheNextPress) {
    hand.tap(screenOf(*tap));
    WashPotato* p = potato[1];
    ASSERT_EQ(p->state(), WashPotato::wait);
    Object* slot = p->object().parent();
    Vec3 rest = p->transform().position();
    hand.press(screenOf(p));
    // The potato becomes ready while the finger is already down on it. Pickup belongs to the
    // press, which came too early, so the moves that follow must have no effect.
    ASSERT_TRUE(until([&] { return p->state() == WashPotato::outWater; }, 90));
    hand.moveTo(screenOf("water"), 20);
    EXPECT_EQ(p->state(), WashPotato::outWater) << "a drag without a pickup";
    EXPECT_EQ(p->transform().position(), rest);
    hand.release();
    EXPECT_EQ(p->object().parent(), slot);
    EXPECT_TRUE(p->object().child(0)->activeSelf()) << "its shadow stays";
    EXPECT_EQ(count("sound button_down"), 0u);
    EXPECT_EQ(count("sound button_up"), 0u);

    // One guidance routine: every gesture starts at the armed potato, one pass (the glide and
    // its 2 s rest) after the one before.
    Vec3 from = step->origin->transform().position();
    // Seconds for one pass: the finger glides at 20 units a second and rests for 2 s, so 30 units
    // would take 1.5 + 2 = 3.5 s.
    float pass = Vec3::distance(from, step->target->transform().position()) / 20 + 2;
    std::vector<double> starts;
    bool wasAtStart = false;
    // Two and a half passes contain at least two starts, wherever in a pass the loop begins.
    for (int f = 0; f < static_cast<int>(pass * 60 * 2.5); ++f) {
        // A start is the change from away to at the potato with the finger shown; wasAtStart keeps
        // several frames in the same place from counting twice.
        bool atStart = finger->activeSelf() && Vec3::distance(finger->transform().position(), from) < 1e-3f;
        if (atStart && !wasAtStart) starts.push_back(Time::time());
        wasAtStart = atStart;
        frame();
    }
    ASSERT_GE(starts.size(), 2u);
    for (size_t i = 1; i < starts.size(); ++i)
        EXPECT_NEAR(starts[i] - starts[i - 1], pass, 2.5 * dt) << "gesture " << i;

    // Pressed again, it picks up as usual and goes into the water.
    intoWater(p);
    EXPECT_EQ(count("sound button_down"), 1u);
    EXPECT_FALSE(p->object().child(0)->activeSelf());
    hand.release();
}

TEST_F(WashScene, WhileDraggedAPotatoDrawsAboveAllButTheFinger) {
    openTap();
    WashPotato* p = potato[0];
    hand.press(screenOf(p));
    for (int k = 0; k < 10; ++k) {
        // Each move covers a fifth of the way left, so after ten about 11 % remains (0.8 to the
        // tenth power), and the drawing order is checked after every one.
        hand.moveTo(hand.at() + (Vec2{700, 650} - hand.at()) * 0.2f, 1);  // up over the tap
        EXPECT_TRUE(testing_support::drawnOnTop(p->object(), finger)) << "step " << k;
    }
    hand.release();
    ASSERT_EQ(p->state(), WashPotato::outWater);
    EXPECT_FALSE(testing_support::drawnOnTop(p->object(), finger)) << "home in its slot";
}

TEST_F(WashScene, APotatoLetGoOffTheBasinIsBackHomeAtOnceWithButtonUp) {
    openTap();
    WashPotato* p = potato[2];
    Object* slot = p->object().parent();
    hand.press(screenOf(p));
    hand.moveTo({640, 600}, 15);  // up onto the wall, nowhere near the basin
    EXPECT_NE(p->transform().position(), p->oldPos);
    hand.release();
    EXPECT_EQ(p->state(), WashPotato::outWater);
    EXPECT_EQ(p->object().parent(), slot);
    // The release runs a single frame, so the potato has to be home in it, with no glide back.
    EXPECT_EQ(p->transform().position(), p->oldPos);
    EXPECT_TRUE(p->object().child(0)->activeSelf());
    EXPECT_EQ(count("sound button_up"), 1u);
    // The finger starts over from the armed potato.
    EXPECT_TRUE(step->isRoutineRunning("PlayerTips"));
    EXPECT_TRUE(finger->activeSelf());
    expectNear(finger->transform().position(), step->origin->transform().position(),
               "gesture start");
}

TEST_F(WashScene, RubbingCountsOnlyWithinTenUnitsOfThePotato) {
    openTap();
    WashPotato* p = potato[0];
    intoWater(p);
    Vec2 c = screenOf(p);  // 1 px is 0.1 world units on the reference screen
    // Ten units are 100 px here, so the rows close in on the limit: 105 px is 10.5 units and out,
    // 95 px is 9.5 units and in.
    struct Case {
        float px;
        bool counts;
    } cases[] = {{200, false}, {105, false}, {95, true}, {40, true}};
    for (auto& k : cases) {
        float dirt = p->allDistance;
        Vec3 last = p->mouseOldPos;
        hand.rub(c, k.px, 6);
        if (k.counts) {
            EXPECT_LT(p->allDistance, dirt) << k.px;
            EXPECT_EQ(p->mouseOldPos, (Vec3{hand.at().x, hand.at().y, 0})) << k.px;
        } else {
            // Moves out of range leave the last counted point alone as well, so the next move that
            // counts is measured from there and not from where the finger strayed.
            EXPECT_EQ(p->allDistance, dirt) << k.px;
            EXPECT_EQ(p->mouseOldPos, last) << k.px;
        }
    }
    // Holding still counts nothing either.
    float dirt = p->allDistance;
    hand.moveTo(hand.at(), 3);
    EXPECT_EQ(p->allDistance, dirt);
}

TEST_F(WashScene, TheWashingSoundPlaysOnlyWhileTheFingerIsDownOnThePotato) {
    openTap();
    WashPotato* p = potato[1];
    intoWater(p);
    // The finger is still down from the drag, so the sound starts on entering the water without a
    // new press.
    EXPECT_EQ(count("loop wash"), 1u);
    hand.release();
    EXPECT_EQ(count("stop wash"), 1u);
    EXPECT_EQ(p->state(), WashPotato::inWater);
    // A new touch resumes the sound and the rubbing from the last counted point.
    hand.press(screenOf(p));
    EXPECT_EQ(count("loop wash"), 2u);
    Vec3 last = p->mouseOldPos;
    float dirt = p->allDistance;
    hand.moveTo(screenOf(p) + Vec2{30, 0}, 1);
    Vec3 m{hand.at().x, hand.at().y, 0};
    // The pixels since the last counted point come off allDistance at 1/100: 30 px take 0.3.
    EXPECT_NEAR(p->allDistance, dirt - Vec3::distance(last, m) / 100, 1e-4);
    hand.release();
    EXPECT_EQ(count("stop wash"), 2u);
}

TEST_F(WashScene, ACleanPotatoLetGoOffThePlateGoesBackIntoTheBasin) {
    openTap();
    WashPotato* p = potato[0];
    intoWater(p);
    rubClean(p);
    hand.moveTo({640, 620}, 15);  // still held: it follows the finger
    EXPECT_GT(p->transform().position().y, 20);
    size_t downs = count("sound button_down");
    hand.release();
    // Being clean survives the fall back into the basin, so the potato needs no second wash.
    EXPECT_EQ(p->state(), WashPotato::clean);
    EXPECT_EQ(p->transform().position(), world::find("in_water")->transform().position());
    EXPECT_TRUE(p->inWaterSpite->activeSelf());
    EXPECT_TRUE(p->object().child(0)->activeSelf());
    // This return plays button_down, unlike a dirty potato let go off the basin, which plays
    // button_up.
    EXPECT_EQ(count("sound button_down"), downs + 1);
    EXPECT_EQ(count("sound button_up"), 0u);
    EXPECT_TRUE(p->isRoutineRunning("PlayerTips")) << "its own finger keeps pointing to the plate";

    hand.press(screenOf(p));
    EXPECT_FALSE(p->inWaterSpite->activeSelf());
    EXPECT_FALSE(p->object().child(0)->activeSelf());
    EXPECT_EQ(count("sound button_down"), downs + 2);
    hand.moveTo(ui::screenCentre(*world::find("plate")), 20);
    EXPECT_EQ(p->state(), WashPotato::done);
    hand.release();
}

TEST_F(WashScene, TheRubbingHintMovesOverThePotatoAndThePlateHintFollowsIt) {
    openTap();
    WashPotato* p = potato[2];
    intoWater(p);
    hand.release();
    // Down 10 units over the potato in 0.5 s, up again, a 2 s rest, and again.
    Vec3 at = p->transform().position();
    ASSERT_TRUE(until([&] { return !finger->activeSelf(); }));
    double rest = Time::time();
    expectNear(finger->transform().position(), at + Vec3{0, 5, 0}, "back up");
    ASSERT_TRUE(until([&] { return finger->activeSelf(); }));
    EXPECT_NEAR(Time::time() - rest, 2.0, 1.5 * dt);
    expectNear(finger->transform().position(), at + Vec3{0, 5, 0}, "from above");
    // At 10 units in 0.5 s, 30 frames take the finger from 5 above the potato to 5 below it.
    frames(30);
    expectNear(finger->transform().position(), at - Vec3{0, 5, 0}, "from below");
    EXPECT_TRUE(finger->activeSelf());
    frames(30);
    EXPECT_FALSE(finger->activeSelf());

    // rubClean sends moves alone, so the finger has to be put down on the potato first.
    hand.press(screenOf(p));
    rubClean(p);
    // Clean: the potato's own finger glides from wherever it is to its place on the plate.
    EXPECT_TRUE(finger->activeSelf());
    expectNear(finger->transform().position(), p->transform().position(), "plate hint start");
    float d = Vec3::distance(p->transform().position(), p->donePos->transform().position()) / 20;
    // Enough frames for the glide at 20 units a second, with two more for the cast rounding down
    // and a late start.
    frames(static_cast<int>(d * 60) + 2);
    EXPECT_FALSE(finger->activeSelf());
    EXPECT_NEAR(Vec3::distance(finger->transform().position(), p->donePos->transform().position()),
                0, 1e-3);
    hand.release();
}

TEST_F(WashScene, TheBackButtonLeadsToTheFoodChooserAndTheBackKeyToTheMenu) {
    struct Case {
        const char* how;
        const char* scene;
    } cases[] = {{"button", "ChooseFoodType"}, {"key", "Main"}};
    for (auto& c : cases) {
        ASSERT_TRUE(scenes::activateNow("Fries_1"));
        frame();
        if (std::string(c.how) == "button")
            hand.tap(ui::screenCentre(*world::find("back")));
        else
            input::pushKey(input::Key::Escape);
        frames(2);
        EXPECT_EQ(scenes::activeName(), c.scene) << c.how;
    }
}

TEST_F(WashScene, LeftHalfWayTheTapAndTheWashingFallSilentAndTheNextVisitHearsThemAgain) {
    struct Case {
        const char* how;
        const char* scene;
    } cases[] = {{"button", "ChooseFoodType"}, {"key", "Main"}};
    for (auto& c : cases) {
        ASSERT_TRUE(scenes::activateNow("Fries_1"));
        frame();
        // The scene is entered directly and not through the menu, so the music is started by hand;
        // it must go on while the other long clips stop.
        game::AudioManager::instance->PlayBGM("bgm");
        // These objects are new after the load, and openTap and intoWater use the members, so they
        // are looked up again.
        step = world::find("steps")->getComponent<WashStep>();
        tap = world::find("tap");
        potato[0] = world::find("potato_0")->getComponent<WashPotato>();
        size_t taps = count("loop water_tap");
        ASSERT_NO_FATAL_FAILURE(openTap());
        EXPECT_EQ(count("loop water_tap"), taps + 1) << c.how << ": each visit opens the tap anew";
        ASSERT_NO_FATAL_FAILURE(intoWater(potato[0]));  // still held: the washing sounds
        // The button needs the finger, so it is lifted off the potato first and that already stops
        // the washing sound. With the key the finger stays down, and leaving the scene has to stop
        // it.
        if (std::string(c.how) == "button") {
            hand.release();
            hand.tap(ui::screenCentre(*world::find("back")));
        } else {
            input::pushKey(input::Key::Escape);
        }
        frames(2);
        ASSERT_EQ(scenes::activeName(), c.scene) << c.how;
        hand.release();
        EXPECT_EQ(longClipsSounding(), std::vector<std::string>{}) << c.how;
        EXPECT_TRUE(musicPlaying()) << c.how;
    }
    // One stop per visit for each sound, whichever way the scene was left.
    EXPECT_EQ(count("stop water_tap"), 2u);
    EXPECT_EQ(count("stop wash"), 2u);
}

TEST(WashScript, ThePlaythroughScriptReachesTheCuttingScene) {
    auto data = testing_support::makeTempDir("wash-run");
    std::ifstream in(std::string(SS_TEST_SCRIPTS) + "/fries_1.script");
    std::stringstream script;
    script << in.rdbuf();
    // A file that cannot be opened yields an empty string, and the run would then go on without
    // presses.
    ASSERT_FALSE(script.str().empty());
    auto r = testing_support::runGame(
        "--headless --trace --scene Fries_1 --seconds 20 --data-dir " + data.string(),
        script.str());
    // The result is already held in r, so the directory can go before the checks, some of which
    // may end the test.
    std::filesystem::remove_all(data);
    ASSERT_EQ(r.exitCode, 0) << r.all();
    EXPECT_EQ(r.first("scene"), "0.000 scene Fries_1");
    EXPECT_EQ(r.count("loop water_tap"), 1u);
    // One touch per potato: a finger lifted and put down again during a wash would add a loop and
    // a stop.
    EXPECT_EQ(r.count("loop wash"), 3u) << r.all();
    EXPECT_EQ(r.count("stop wash"), 3u);
    EXPECT_EQ(r.count("sound crumbs"), 3u);
    EXPECT_EQ(r.count("stop water_tap"), 1u);
    EXPECT_EQ(r.count("sound success"), 1u);
    EXPECT_GT(r.timeOf("sound success"), r.timeOf("stop water_tap"));
    EXPECT_FALSE(r.has("Error")) << r.all();
    // The cutting scene is built beside this one; until its file is in, the press still asks
    // for it by name.
    if (std::filesystem::exists(std::string(SS_ASSETS_DIR) + "/scenes/Fries_2.json"))
        EXPECT_TRUE(r.has("scene Fries_2")) << r.all();
    else
        EXPECT_TRUE(r.has("log scene not found: Fries_2")) << r.all();
}

}  // namespace
