// The bun-filling scene, played from its real scene file like a child would, and through the
// game executable with its script.
#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "app/game_run.hpp"
#include "cooking/hotdog/hotdog_bun.hpp"
#include "cooking/hotdog/hotdog_cooked_sausage.hpp"
#include "cooking/hotdog/hotdog_mix_step.hpp"
#include "cooking/scene_fixture.hpp"
#include "engine/core/log.hpp"
#include "engine/core/world.hpp"
#include "engine/time/clock.hpp"

using namespace eng;
using game::hotdog::HotdogBun;
using game::hotdog::HotdogCookedSausage;
using game::hotdog::HotdogMixStep;

namespace {

// Plays the filling scene by hand gestures: SetUp() finds the buns, sausages and fixed objects,
// bunToRag() opens a bun on the cloth, and sausageIntoBun() then fills it with the sausage that
// the bun itself has armed. The order is fixed, since a bun arms a sausage only once it lies on
// the cloth. The pointers belong to the scene loaded in SetUp(), so a test that loads it again has
// to find its objects anew.
class FillScene : public testing_support::CookingSceneTest {
  protected:
    FillScene() : CookingSceneTest({.name = "Hotdog_3", .dataTag = "fill-data"}) {}

    void SetUp() override {
        // The scene must be loaded before anything in it can be found. The wrapper stops here if
        // that failed, as the lookups would only add noise.
        ASSERT_NO_FATAL_FAILURE(CookingSceneTest::SetUp());
        for (int i = 0; i < 3; ++i) {
            Object* b = world::findPath("Canvas/buns/bun_" + std::to_string(i));
            Object* s = world::findPath("Canvas/board/sausages/cooked_" + std::to_string(i));
            ASSERT_TRUE(b && s);
            bun[i] = b->getComponent<HotdogBun>();
            sausage[i] = s->getComponent<HotdogCookedSausage>();
            ASSERT_TRUE(bun[i] && sausage[i]);
            // The same sausage is kept twice: the plain pointer for direct use while it lives, the
            // handle for asking later whether it still does.
            sausageRef[i] = sausage[i];
        }
        steps = world::findPath("Canvas/steps")->getComponent<HotdogMixStep>();
        buns = world::findPath("Canvas/buns");
        holder = world::findPath("Canvas/board/sausages");
        rag = world::findPath("Canvas/rag");
        plate = world::findPath("Canvas/plate");
        finger = world::findPath("Canvas/finger");
        next = world::findPath("Canvas/next");
        success = world::findPath("Canvas/success");
        ASSERT_TRUE(steps && buns && holder && rag && plate && finger && next && success);
    }

    // Where a child presses a bun: on the closed bun's picture.
    static Vec2 grip(HotdogBun& b) { return screenOf(*b.object().child(1)); }
    // Only works for a bun whose turn it is; any other ignores the press. The cloth takes the bun
    // during the drag, so the release that follows has nothing left to do.
    void bunToRag(int i) {
        hand.press(grip(*bun[i]));
        hand.moveTo(screenOf(*rag), 16);
        hand.release();
    }
    // The sausage armed for bun i, dragged onto it; it is taken in during the drag.
    void sausageIntoBun(int i) {
        // The bun is asked which sausage it armed, so callers need not know the order. With none
        // armed the ASSERT leaves this helper only, hence the wrapper around its calls.
        Object* s = bun[i]->nowSausage.get();
        ASSERT_TRUE(s) << "bun " << i << " armed no sausage";
        hand.press(screenOf(*s));
        hand.moveTo(screenOf(bun[i]->object()), 16);
        hand.release();
    }
    // Sausages taken into a bun are freed: read them through handles.
    int armedCount() const {
        // Counts the sausages that may be picked up now. The tests run in order: an empty handle
        // is ruled out before the pointer is used, and a destroyed sausage before its state is
        // read.
        int n = 0;
        for (auto& ref : sausageRef)
            if (HotdogCookedSausage* s = ref.get(); s && !s->isDestroyed() && !s->isWait()) ++n;
        return n;
    }

    std::array<HotdogBun*, 3> bun{};
    // An entry may be used only until a bun takes that sausage in; after that only its handle in
    // sausageRef can be asked.
    std::array<HotdogCookedSausage*, 3> sausage{};
    std::array<Ref<HotdogCookedSausage>, 3> sausageRef{};
    HotdogMixStep* steps = nullptr;
    Object *buns = nullptr, *holder = nullptr, *rag = nullptr, *plate = nullptr;
    Object *finger = nullptr, *next = nullptr, *success = nullptr;
};

TEST_F(FillScene, EachBunOpenedOnTheClothAndFilledLandsOnThePlateThenTheNextButton) {
    EXPECT_EQ(bun[0]->state(), HotdogBun::outTable);
    EXPECT_EQ(bun[1]->state(), HotdogBun::wait);
    EXPECT_EQ(bun[2]->state(), HotdogBun::wait);
    // The first bun shows its hint from the start, with the cloth as the place to point at.
    EXPECT_TRUE(bun[0]->isRoutineRunning("PlayerTips"));
    EXPECT_EQ(bun[0]->nowPointObj.get(), rag);

    // The sausages are armed from the holder's last child to its first, one per bun.
    const int armedFor[3] = {2, 1, 0};
    // Each round needs the one before it: bun i + 1 gets its turn only when bun i has landed on
    // the plate.
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE("bun " + std::to_string(i));
        HotdogBun& b = *bun[i];
        ASSERT_EQ(b.state(), HotdogBun::outTable);
        // The sound has been heard in earlier rounds, so it is counted before the gesture and must
        // grow by exactly one.
        size_t places = count("sound bun_place_2");
        bunToRag(i);
        ASSERT_EQ(b.state(), HotdogBun::inTable);
        EXPECT_EQ(count("sound bun_place_2"), places + 1);
        // The bun snaps to the middle of the cloth and does not stay where the finger let it go.
        EXPECT_NEAR(Vec3::distance(b.transform().position(), rag->transform().position()), 0, 1e-3);
        EXPECT_FALSE(b.object().child(0)->activeSelf());
        EXPECT_FALSE(b.object().child(1)->activeSelf()) << "the closed bun gives way to the open one";
        EXPECT_TRUE(b.object().child(2)->activeSelf());
        EXPECT_TRUE(b.object().child(3)->activeSelf());
        EXPECT_FALSE(b.object().child(3)->child(0)->activeSelf()) << "still empty";
        // Bun 0 gets sausage 2, the holder's last child. With that one gone sausage 1 is last, so
        // bun 1 gets it, and bun 2 is left with sausage 0.
        EXPECT_EQ(b.nowSausage.get(), &sausage[armedFor[i]]->object());
        // Half a second of lying on the cloth, in which a contact that armed a sausage on each
        // frame would push the count past one.
        frames(30);
        EXPECT_EQ(armedCount(), 1) << "the cloth arms one sausage, however long the bun lies there";
        EXPECT_NEAR(b.object().child(2)->transform().localScale().x, 1, 1e-4);
        EXPECT_TRUE(b.isRoutineRunning("PlayerTipsSausage"));

        ASSERT_NO_FATAL_FAILURE(sausageIntoBun(i));
        EXPECT_EQ(b.state(), HotdogBun::done);
        EXPECT_TRUE(b.object().child(3)->child(0)->activeSelf()) << "the sausage lies in the bun";
        // With its collider gone the filled bun can be neither pressed nor touched again while it
        // flies and lies on the plate.
        EXPECT_FALSE(b.object().getComponent<BoxCollider2D>());
        EXPECT_FALSE(b.isRoutineRunning("PlayerTipsSausage"));
        EXPECT_FALSE(finger->activeSelf());
        EXPECT_FALSE(b.nowSausage.get()) << "the sausage went into the bun";
        // The count still stands at i after the drag and reaches i + 1 only on landing, for which
        // 60 frames allow one second.
        EXPECT_EQ(steps->count(), i) << "the next bun waits for the landing";
        ASSERT_TRUE(until([&] { return steps->count() == i + 1; }, 60));
        // The places climb by (4, 6) from the plate's middle: bun 0 lands at (-6, -5), bun 1 at
        // (-2, 1) and bun 2 at (2, 7), each at half size.
        EXPECT_NEAR(Vec3::distance(b.transform().position(),
                                   plate->transform().position() + Vec3{4.0f * i - 6, 6.0f * i - 5, 0}),
                    0, 1e-3);
        EXPECT_NEAR(b.transform().localScale().x, 0.5f, 1e-4);
        // The last bun has no follower to hand the turn to.
        if (i < 2) {
            EXPECT_EQ(bun[i + 1]->state(), HotdogBun::outTable);
        }
    }
    EXPECT_EQ(holder->childCount(), 0u);
    EXPECT_EQ(count("sound success"), 1u);
    EXPECT_TRUE(success->activeSelf());
    EXPECT_FALSE(next->activeSelf());
    ASSERT_TRUE(until([&] { return next->activeSelf(); }, 200));
    // The button is timed from the sound's own entry in the trace, with one frame of slack.
    EXPECT_NEAR(Time::time() - timeOf("sound success"), 2.0, 1.0 / 60 + 1e-6);
    hand.tap(screenOf(*next));
    frame();
    EXPECT_EQ(scenes::activeName(), "Hotdog_4");
}

TEST_F(FillScene, ABunLetGoOffTheClothIsHomeAtOnceAndTheFingerPointsToTheClothAgain) {
    HotdogBun& b = *bun[0];
    Object* home = b.object().parent();
    // Parent and place among the siblings are noted before the press, as lifting the bun changes
    // its parent. Both must return, or the shelf would be drawn in another order.
    int index = b.object().siblingIndex();
    hand.press(grip(b));
    EXPECT_EQ(count("sound button_down"), 1u);
    EXPECT_EQ(b.object().parent(), &steps->object()) << "carried above the scene";
    EXPECT_FALSE(b.object().child(0)->activeSelf());
    EXPECT_FALSE(b.isRoutineRunning("PlayerTips"));
    EXPECT_FALSE(finger->activeSelf());
    hand.moveTo({640, 600});
    // The wiggle changes the scale, so a scale of 1 now and again 40 frames later means it has
    // stopped and not just passed through 1.
    EXPECT_NEAR(b.transform().localScale().x, 1, 1e-4) << "held still, not wiggling";
    frames(40);
    EXPECT_NEAR(b.transform().localScale().y, 1, 1e-4);
    hand.release();
    EXPECT_EQ(b.state(), HotdogBun::outTable);
    EXPECT_NEAR(Vec3::distance(b.transform().position(), b.oldPos), 0, 1e-3);
    EXPECT_EQ(b.object().parent(), home);
    EXPECT_EQ(b.object().siblingIndex(), index);
    EXPECT_TRUE(b.object().child(0)->activeSelf());
    EXPECT_EQ(count("sound button_up"), 1u);
    EXPECT_TRUE(b.isRoutineRunning("PlayerTips"));
    EXPECT_TRUE(finger->activeSelf());
    // The finger starts over at the bun's resting place, which shows a fresh hint and not the rest
    // of the old one.
    EXPECT_NEAR(Vec3::distance(finger->transform().position(), b.oldPos), 0, 1e-3);
    EXPECT_TRUE(b.seq.isPlaying()) << "it wiggles again";
}

TEST_F(FillScene, ItemsWhoseTurnHasNotComeIgnoreTheWholePressEvenWhenTheTurnComesMidway) {
    struct Case {
        const char* what;
        std::function<Object*()> item;
    } cases[] = {
        {"a waiting bun", [&] { return &bun[1]->object(); }},
        {"a sausage before any bun is open", [&] { return &sausage[2]->object(); }},
    };
    // Neither item has had its turn, so the whole press, drag and release must pass without a
    // sound or a move. The place is compared exactly because a waiting item does not even wiggle.
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        Object* o = c.item();
        Vec3 rest = o->transform().position();
        size_t downs = count("sound button_down");
        hand.press(screenOf(*o));
        hand.moveTo(screenOf(*rag));
        hand.release();
        EXPECT_EQ(count("sound button_down"), downs);
        // Zero can be asked for outright: no press has been accepted so far, so no release can
        // have sounded.
        EXPECT_EQ(count("sound button_up"), 0u);
        EXPECT_EQ(o->transform().position(), rest);
    }

    // Bun 1 pressed while bun 0 is still flying to the plate and held until its turn: the
    // drag does not take it along and the release is silent.
    bunToRag(0);
    ASSERT_NO_FATAL_FAILURE(sausageIntoBun(0));
    // sausageIntoBun() returns before bun 0 lands, so bun 1 is still waiting when it is pressed
    // below.
    Vec3 rest = bun[1]->transform().position();
    hand.press(grip(*bun[1]));
    ASSERT_TRUE(until([&] { return bun[1]->state() == HotdogBun::outTable; }, 60));
    hand.moveTo(screenOf(*rag));
    EXPECT_EQ(bun[1]->state(), HotdogBun::outTable);
    // Having its turn, the bun now wiggles, so 0.5 of movement is allowed; the way to the cloth is
    // far longer.
    EXPECT_NEAR(Vec3::distance(bun[1]->transform().position(), rest), 0, 0.5f) << "only its wiggle";
    size_t ups = count("sound button_up");
    hand.release();
    EXPECT_EQ(count("sound button_up"), ups);
}

TEST_F(FillScene, TheOpenBunTakesOnlyItsArmedSausageAndASausageLetGoGoesHome) {
    bunToRag(0);
    ASSERT_EQ(bun[0]->nowSausage.get(), &sausage[2]->object());
    // Another sausage laid on the bun by hand: not the one it waits for.
    Object& other = sausage[0]->object();
    // Placed through its transform because an unarmed sausage would ignore the hand. A bun that
    // looked only for contact, and not for its own sausage, would take it here.
    other.transform().setPosition(bun[0]->transform().position());
    frames(3);
    EXPECT_EQ(bun[0]->state(), HotdogBun::inTable);
    EXPECT_FALSE(other.isDestroyed());
    // Put back on the board, so that the sausage does not lie on the bun during the drags that
    // follow.
    other.transform().setPosition(sausage[0]->oldPos);
    frames(2);

    HotdogCookedSausage& s = *sausage[2];
    Object* home = s.object().parent();
    hand.press(screenOf(s.object()));
    EXPECT_EQ(s.object().parent(), &steps->object()) << "carried above the open bun";
    EXPECT_FALSE(s.object().child(0)->activeSelf());
    // Unlike the bun's own hint, which stops at the press, this one goes on while the sausage is
    // carried.
    EXPECT_TRUE(bun[0]->isRoutineRunning("PlayerTipsSausage")) << "the finger keeps showing the way";
    hand.moveTo({640, 650});
    hand.release();
    EXPECT_NEAR(Vec3::distance(s.transform().position(), s.oldPos), 0, 1e-3);
    EXPECT_EQ(s.object().parent(), home);
    EXPECT_TRUE(s.object().child(0)->activeSelf());
    EXPECT_EQ(count("sound button_up"), 1u) << "the bun reached the cloth in its drag: a silent release";
    EXPECT_EQ(bun[0]->state(), HotdogBun::inTable);
    // The failed try costs nothing: the same sausage is still armed and the open bun still takes
    // it.
    ASSERT_NO_FATAL_FAILURE(sausageIntoBun(0));
    EXPECT_EQ(bun[0]->state(), HotdogBun::done);
}

TEST_F(FillScene, AnIdleChildIsShownTheWayAgainAndAFastSwipeStillFillsTheBun) {
    // Left alone for 20 s the finger keeps gliding from the bun to the cloth, nothing else.
    int shows = 0;
    bool was = false;
    // 1200 frames are 20 s. Only a change from hidden to shown is counted: hidden, shown, shown,
    // hidden, shown makes 2, however long each showing lasts.
    for (int f = 0; f < 1200; ++f) {
        frame();
        bool on = finger->activeSelf();
        shows += on && !was;
        was = on;
    }
    EXPECT_GE(shows, 3);
    EXPECT_EQ(bun[0]->state(), HotdogBun::outTable);
    // Searching backwards from position 0 can match only at the very start, so this asks that no
    // line begins with "sound ".
    for (auto& l : trace) EXPECT_EQ(l.text.rfind("sound ", 0), std::string::npos) << l.text;

    // Two frames from the shelf to the cloth, two from the board into the bun.
    hand.press(grip(*bun[0]));
    // With two frames for the whole way the bun moves in great leaps, and the contact must still
    // be noticed.
    hand.moveTo(screenOf(*rag), 2);
    hand.release();
    ASSERT_EQ(bun[0]->state(), HotdogBun::inTable);
    frames(20);
    hand.press(screenOf(*bun[0]->nowSausage.get()));
    hand.moveTo(screenOf(bun[0]->object()), 2);
    hand.release();
    EXPECT_EQ(bun[0]->state(), HotdogBun::done);
}

TEST_F(FillScene, ABunWhoseNameGivesNoPlaceLandsOnTheFirstPlaceWithOneLogLine) {
    // One name has no number part at all, the other has one that is not a number. Both must fall
    // back to place 0.
    for (const char* name : {"bun", "bun_x"}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(scenes::activateNow("Hotdog_3"));
        frame();
        // The bun is found anew because the scene was just loaded again, and it is found before
        // the renaming, as its old path no longer fits afterwards.
        HotdogBun* b = world::findPath("Canvas/buns/bun_0")->getComponent<HotdogBun>();
        b->object().name = name;
        // Capturing starts after the load, so only lines written while this bun is carried and
        // filled are counted.
        log::Capture logs;
        hand.press(screenOf(*b->object().child(1)));
        hand.moveTo(screenOf(*world::findPath("Canvas/rag")));
        hand.release();
        frames(20);
        hand.press(screenOf(*b->nowSausage.get()));
        hand.moveTo(screenOf(b->object()));
        hand.release();
        ASSERT_EQ(b->state(), HotdogBun::done);
        EXPECT_EQ(logs.count("no place number"), 1u);
        frames(40);
        Vec3 plateAt = world::findPath("Canvas/plate")->transform().position();
        // (-6, -5) is what 4 * i - 6 and 6 * i - 5 give for i = 0, the same place that a properly
        // named first bun lands on.
        EXPECT_NEAR(Vec3::distance(b->transform().position(), plateAt + Vec3{-6, -5, 0}), 0, 1e-3);
    }
}

TEST_F(FillScene, LeavingHalfWayByTheBackButtonOrKeyLeavesNothingSounding) {
    struct Case {
        bool key;
        const char* scene;
    } cases[] = {{false, "ChooseFoodType"}, {true, "Main"}};
    for (auto& c : cases) {
        SCOPED_TRACE(c.scene);
        ASSERT_TRUE(scenes::activateNow("Hotdog_3"));
        frame();
        // The fixture's pointers are from an earlier load, so the bun is looked up again in each
        // round.
        Object* b0 = world::findPath("Canvas/buns/bun_0");
        ASSERT_TRUE(b0);
        hand.press(screenOf(*b0->child(1)));
        hand.moveTo(screenOf(*world::findPath("Canvas/rag")));
        hand.release();
        if (c.key) {
            input::pushKey(input::Key::Escape);
        } else {
            hand.tap(screenOf(*world::findPath("Canvas/back")));
        }
        frames(2);
        EXPECT_EQ(scenes::activeName(), c.scene);
    }
    // Two more seconds in the menu, so that a sound started late by the scene just left would
    // still reach the trace.
    frames(120);
    // Only the menu's music loops.
    for (auto& l : trace)
        if (l.text.rfind("loop ", 0) == 0) {
            // Stricter than pairing starts with stops: a loop of any other clip fails here even if
            // it was stopped again.
            EXPECT_EQ(l.text, "loop bgm");
        }
}

TEST(FillScript, ThePlaythroughScriptFillsThreeBunsAndLeavesForTheToppings) {
    std::string script = testing_support::readScript("hotdog_3.script");
    ASSERT_FALSE(script.empty());
    // The script runs in the game's own executable, so everything below is read from its output.
    // That output is added to most messages, since there is no scene here to inspect.
    auto r = testing_support::runScene("Hotdog_3", 30, script);
    ASSERT_EQ(r.exitCode, 0) << r.all();
    EXPECT_EQ(r.count("sound bun_place_2"), 3u) << r.all();
    EXPECT_EQ(r.count("sound success"), 1u);
    EXPECT_TRUE(r.has("scene Hotdog_4")) << r.all();
    // The next scene can come only after the button has, and the button waits 2 s after the
    // success sound.
    EXPECT_GT(r.timeOf("scene Hotdog_4"), r.timeOf("sound success") + 2.0);
    // The playthrough could succeed with a broken link in the scene file, so the error output is
    // searched for one as well.
    EXPECT_EQ(r.err.find("missing reference"), std::string::npos) << r.err;
}

}  // namespace
