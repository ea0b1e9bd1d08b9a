// The potato-cutting scene, played from its real scene file like a child would, and through
// the game executable with its script.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "app/game_run.hpp"
#include "cooking/fries/fries_2_fixture.hpp"

using namespace eng;

namespace fries2 {
namespace {

// The potatoes are played in order because a later one can be picked up only once the one before
// it is done. Every pass therefore starts from the state the previous pass checked at its end, and
// the sound counts after the loop are totals for the whole scene.
TEST_F(CutScene, ThreePotatoesSixCutsEachThenTheNextButtonTwoSecondsAfterTheSuccess) {
    // The first frame armed the whole basket and points from the middle potato to the board.
    for (auto* p : potato) EXPECT_EQ(p->state(), CutPotato::inBasket);
    EXPECT_TRUE(knife->isWait());
    EXPECT_EQ(steps->origin.get(), &potato[1]->object());
    EXPECT_TRUE(finger->activeSelf());

    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE("potato " + std::to_string(i));
        CutPotato& p = *potato[i];
        dropOnBoard(i);
        ASSERT_EQ(p.state(), CutPotato::inBoard);
        EXPECT_NEAR(Vec3::distance(p.transform().position(), board->transform().position()), 0,
                    1e-3);
        // Only the later potatoes are checked, as the earlier ones are already done. With potato 1
        // on the board, j covers just potato 2; on the last pass the loop is empty.
        for (int j = i + 1; j < 3; ++j) EXPECT_EQ(potato[j]->state(), CutPotato::wait) << j;
        EXPECT_EQ(knife->nowPotato.get(), &p.object());
        EXPECT_FALSE(knife->isWait());
        EXPECT_FALSE(p.object().child(1)->activeSelf())
            << "the whole potato gives way to its pieces";

        Object* pieces = group(p, "first_cut_potatos");
        Object* laid = group(p, "first_done_potatos");
        // The six cuts come from two sets of lines: four in first_cut_lines and, once the slices
        // are stacked, two in second_cut_lines. cutOnce returns when line_count rises, so the
        // line's disappearance is checked right at the end of its stroke.
        for (int c = 0; c < 4; ++c) {
            ASSERT_NO_FATAL_FAILURE(cutOnce(p));
            EXPECT_EQ(p.line_count(), c + 1);
            EXPECT_FALSE(group(p, "first_cut_lines")->child(c)->activeSelf()) << "a cut line goes";
        }
        // The first line of the second set marks the end of the stacking. The checks that follow
        // describe the finished stack and could fail if read while the slices are still moving.
        ASSERT_TRUE(
            until([&] { return group(p, "second_cut_lines")->child(0)->activeSelf(); }, 200));
        for (int k = 0; k < 5; ++k) EXPECT_FALSE(pieces->child(k)->activeSelf()) << k;
        EXPECT_FALSE(laid->activeSelf()) << "the slices are stacked and turned";
        Object* stack = group(p, "second_cut_potatos");
        EXPECT_TRUE(stack->activeSelf());
        EXPECT_NEAR(Vec3::distance(stack->transform().position(), board->transform().position()), 0,
                    1e-3);

        for (int c = 4; c < 6; ++c) ASSERT_NO_FATAL_FAILURE(cutOnce(p));
        EXPECT_TRUE(knife->isWait()) << "after the sixth cut the knife waits";
        // The sixth cut does not finish the potato: its fries still have to reach the plate.
        // Parent, position and scale are final only in the done state, so the test waits for it.
        ASSERT_TRUE(until([&] { return p.state() == CutPotato::done; }, 300));
        // Index i works here only because the potatoes are finished in the order 0, 1, 2 and each
        // takes the first free place on the plate.
        Object* place = plate->child(i);
        EXPECT_EQ(p.object().parent(), place);
        Object* fries = group(p, "second_done_potatos");
        EXPECT_NEAR(Vec3::distance(fries->transform().position(), place->transform().position()), 0,
                    1e-3);
        EXPECT_NEAR(fries->transform().localScale().x, 0.5f, 1e-4);
        for (int k = 0; k < 3; ++k) EXPECT_TRUE(fries->child(k)->activeSelf()) << k;
        EXPECT_EQ(steps->count(), i + 1);
        // Finishing a potato puts the remaining ones back from wait to inBasket. Without that, the
        // next pass's dropOnBoard would press a potato that ignores the pointer.
        for (int j = i + 1; j < 3; ++j) EXPECT_EQ(potato[j]->state(), CutPotato::inBasket) << j;
    }

    EXPECT_EQ(count("sound cut"), 18u);
    EXPECT_EQ(count("sound success"), 1u);
    EXPECT_TRUE(success->activeSelf());
    double done = timeOf("sound success");
    // The button must still be hidden here; otherwise the wait below would end at once and its
    // timing would show nothing.
    EXPECT_FALSE(next->activeSelf());
    ASSERT_TRUE(until([&] { return next->activeSelf(); }, 200));
    // The condition is seen only at frame boundaries, so the button may be noticed up to one frame
    // of 1/60 s away from the two seconds; 1e-6 covers rounding.
    EXPECT_NEAR(Time::time() - done, 2.0, 1.0 / 60 + 1e-6);

    hand.press(screenOf(*next));
    hand.release();
    frame();
    EXPECT_EQ(scenes::activeName(), "Fries_3");
    EXPECT_EQ(count("scene Fries_3"), 1u);
}

TEST_F(CutScene, WhileOnePotatoIsOnTheBoardTheOthersIgnoreThePointer) {
    dropOnBoard(0);
    ASSERT_EQ(potato[1]->state(), CutPotato::wait);
    // Picking up potato 0 has already sounded button_down, so the count is compared with a
    // snapshot. button_up can be compared with zero, because a drop that lands on the board does
    // not sound it.
    size_t downs = count("sound button_down");
    Vec3 rest = potato[1]->transform().position();
    hand.press(screenOf(*potato[1]->object().child(1)));
    hand.moveTo({640, 200});
    hand.release();
    EXPECT_EQ(count("sound button_down"), downs);
    EXPECT_EQ(count("sound button_up"), 0u);
    EXPECT_EQ(potato[1]->transform().position(), rest);
    EXPECT_EQ(potato[1]->object().parent(), slot[1]);
    EXPECT_TRUE(potato[1]->object().child(0)->activeSelf()) << "its rest marker stays";
    EXPECT_EQ(potato[1]->state(), CutPotato::wait);
}

TEST_F(CutScene, APotatoPressedBeforeItsTurnAndHeldIsOnlyTakenByTheNextPress) {
    dropOnBoard(0);
    // The cuts are made one by one instead of through cutPotato, which returns only when the
    // potato is done. By then the next potato is armed, and the interval this test needs has
    // passed.
    for (int c = 0; c < 6; ++c) ASSERT_NO_FATAL_FAILURE(cutOnce(*potato[0]));
    // While the fries slide to the plate the next potato still waits: the child presses it,
    // keeps holding until it is armed, and drags it onto the board.
    ASSERT_EQ(potato[1]->state(), CutPotato::wait);
    Vec3 rest = potato[1]->transform().position();
    size_t downs = count("sound button_down"), ups = count("sound button_up");
    hand.press(screenOf(*potato[1]->object().child(1)));
    // The button stays down while the state changes from wait to inBasket. The drag that follows
    // thus meets an armed potato whose press came too early, which must not count as a pickup.
    ASSERT_TRUE(until([&] { return potato[1]->state() == CutPotato::inBasket; }, 300));
    hand.moveTo(screenOf(*board), 20);
    EXPECT_EQ(potato[1]->state(), CutPotato::inBasket) << "a drag without a pickup";
    // Exact equality is intended: the potato must not have moved at all, whereas a return to its
    // place would call for a tolerance.
    EXPECT_EQ(potato[1]->transform().position(), rest);
    EXPECT_EQ(potato[1]->object().parent(), slot[1]);
    hand.release();
    EXPECT_EQ(count("sound button_down"), downs);
    EXPECT_EQ(count("sound button_up"), ups);
    EXPECT_TRUE(potato[1]->object().child(0)->activeSelf()) << "its rest marker stays";
    EXPECT_TRUE(steps->isRoutineRunning("PlayerTips")) << "the finger still shows the basket";

    // Pressed again, it is picked up and carried over the board.
    dropOnBoard(1);
    ASSERT_EQ(potato[1]->state(), CutPotato::inBoard);
    EXPECT_EQ(potato[1]->object().parent(), &steps->object());
    EXPECT_FALSE(steps->isRoutineRunning("PlayerTips"));
    EXPECT_FALSE(potato[1]->object().child(0)->activeSelf()) << "no resting glow on the board";
    // Gives an object's index in the draw list, where a later entry is drawn over an earlier one.
    // An object that is not drawn gives -1, so a missing piece cannot pass the comparison with the
    // board.
    auto drawnAt = [](const Object* o) {
        const auto& list = ui::drawList();
        for (size_t i = 0; i < list.size(); ++i)
            if (&list[i].graphic->object() == o) return static_cast<int>(i);
        return -1;
    };
    frame();
    Object* pieces = group(*potato[1], "first_cut_potatos");
    ASSERT_TRUE(pieces->child(0));
    EXPECT_GT(drawnAt(pieces->child(0)), drawnAt(world::findPath("Canvas/board")))
        << "the potato's pieces lie on the board, not under it";
    for (int c = 0; c < 6; ++c) ASSERT_NO_FATAL_FAILURE(cutOnce(*potato[1]));
    ASSERT_TRUE(until([&] { return potato[1]->state() == CutPotato::done; }, 300));
    // The last potato is played to the end to show that the early, ignored press left the scene
    // able to reach its next button.
    ASSERT_NO_FATAL_FAILURE(cutPotato(2));
    ASSERT_TRUE(until([&] { return next->activeSelf(); }, 200));
}

TEST_F(CutScene, APotatoLetGoOffTheBoardIsBackInItsSlotAtOnceWithButtonUp) {
    Vec3 home = potato[2]->transform().position();
    hand.press(screenOf(*potato[2]->object().child(1)));
    // The pointer has not moved yet: the new parent, the hidden marker and the stopped finger all
    // follow from the press alone.
    EXPECT_EQ(potato[2]->object().parent(), &steps->object()) << "carried above everything";
    EXPECT_FALSE(potato[2]->object().child(0)->activeSelf());
    EXPECT_FALSE(steps->isRoutineRunning("PlayerTips"));
    EXPECT_FALSE(finger->activeSelf());
    hand.moveTo({900, 600});
    hand.release();
    EXPECT_EQ(potato[2]->state(), CutPotato::inBasket);
    EXPECT_NEAR(Vec3::distance(potato[2]->transform().position(), home), 0, 1e-3);
    EXPECT_EQ(potato[2]->object().parent(), slot[2]);
    EXPECT_TRUE(potato[2]->object().child(0)->activeSelf());
    EXPECT_EQ(count("sound button_up"), 1u);
    // The finger starts its gesture again from the beginning.
    EXPECT_TRUE(steps->isRoutineRunning("PlayerTips"));
    EXPECT_TRUE(finger->activeSelf());
    // A gesture resumed from where it was interrupted would leave the finger somewhere between its
    // two ends, so its position at the origin is what proves the restart.
    EXPECT_NEAR(
        Vec3::distance(finger->transform().position(), steps->origin->transform().position()), 0,
        1e-3);
}

TEST_F(CutScene, ABriskSwipeAcrossTheLineCutsAtAnySpeed) {
    // One potato per speed; its six strokes cross their lines at different points of the
    // physics steps, 600 px from right to left, one pointer move per frame.
    const float speeds[] = {1000, 3000, 6000};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(std::to_string(static_cast<int>(speeds[i])) + " px/s");
        dropOnBoard(i);
        ASSERT_EQ(potato[i]->state(), CutPotato::inBoard);
        for (int c = 0; c < 6; ++c) {
            Object* line = waitForLine(*potato[i]);
            ASSERT_TRUE(line) << "stroke " << c;
            int before = potato[i]->line_count();
            Vec2 at = screenOf(*line);
            // Shifts the whole stroke by 0, 13, 26 and so on up to 65 px, keeping its length at
            // 600. Stroke 5 runs from 365 px right of the line to 235 px left of it, so the line
            // is met at another point of a move.
            float phase = 13.0f * static_cast<float>(c);
            hand.press(screenOf(*blade));
            hand.moveTo(at + Vec2{300 + phase, 0});
            // Turns the speed into pointer moves at 60 frames a second: 1000 px/s is 16.7 px a
            // frame, so 36 moves; 3000 gives 12 and 6000 gives 6. At 100 px a move the blade can
            // jump from one side of the line to the other between two frames.
            int frames = std::max(1, static_cast<int>(std::lround(600 / (speeds[i] / 60))));
            hand.moveTo(at + Vec2{-300 + phase, 0}, frames);
            // Waits for the count rather than checking it right after the swipe, because a cut is
            // counted only when its stroke has played out.
            EXPECT_TRUE(until([&] { return potato[i]->line_count() == before + 1; }, 90))
                << "stroke " << c << " missed";
            hand.release();
            // A missed stroke has been reported above. Going on would shift the count of the
            // remaining strokes and add failures that say nothing new; the button is released
            // first.
            if (potato[i]->line_count() != before + 1) return;
        }
        ASSERT_TRUE(until([&] { return potato[i]->state() == CutPotato::done; }, 300));
    }
    EXPECT_EQ(count("sound cut"), 18u);
    ASSERT_TRUE(until([&] { return next->activeSelf(); }, 200));
}

TEST_F(CutScene, WhileDraggedThePotatoAndTheKnifeDrawAboveAllButTheFinger) {
    using testing_support::drawnOnTop;
    // Over the plate and down onto the resting knife, clear of the board, and back.
    hand.press(screenOf(*potato[0]->object().child(1)));
    for (Vec2 to : {Vec2{screenOf(*plate).x, hand.at().y}, screenOf(*blade)}) {
        for (int k = 0; k < 6; ++k) {
            // Each move covers 40 % of the distance left, so the steps shrink towards the target.
            // After six of them 0.6^6, about 5 %, remains, and the draw order is checked at every
            // stop on the way.
            hand.moveTo(hand.at() + (to - hand.at()) * 0.4f, 1);
            EXPECT_TRUE(drawnOnTop(potato[0]->object(), finger)) << "step " << k;
        }
    }
    hand.release();
    ASSERT_EQ(potato[0]->state(), CutPotato::inBasket);
    // The counterpart of the checks above: being on top belongs to the drag and ends when the
    // potato is home.
    EXPECT_FALSE(drawnOnTop(potato[0]->object(), finger)) << "home in the basket";
    dropOnBoard(0);
    ASSERT_EQ(potato[0]->state(), CutPotato::inBoard);

    // The knife over the plate and the basket, clear of the cut line.
    ASSERT_TRUE(waitForLine(*potato[0]));
    hand.press(screenOf(*blade));
    for (Vec2 to : {screenOf(*plate), Vec2{200, 600}}) {
        hand.moveTo(to, 10);
        EXPECT_TRUE(drawnOnTop(knife->object(), finger));
    }
    hand.release();
    EXPECT_EQ(potato[0]->line_count(), 0);
}

TEST_F(CutScene, TheFingerHidesWhileTheKnifeChops) {
    dropOnBoard(0);
    ASSERT_NO_FATAL_FAILURE(cutOnce(*potato[0]));
    // The knife is taken again as soon as it is free and held where the next line will show:
    // the line shows under it, with its finger, and is cut at once.
    ASSERT_TRUE(until([&] { return !knife->isWait(); }, 60));
    Object* nextLine = group(*potato[0], "first_cut_lines")->child(1);
    ASSERT_FALSE(nextLine->activeSelf());
    hand.press(screenOf(*blade));
    // The blade waits in place before the line exists, so the contact begins with the line's
    // appearance and not with a movement of the pointer.
    hand.moveTo(screenOf(*nextLine) + Vec2{0, 40}, 4);
    // Ends on either sign, a counted cut or a waiting knife, so that a chop is caught at its
    // start. The next check then insists that the knife is waiting.
    ASSERT_TRUE(until([&] { return potato[0]->line_count() == 2 || knife->isWait(); }, 60));
    ASSERT_TRUE(knife->isWait()) << "the chop is under way";
    // Samples the finger on every frame of the chop, so even a single frame of showing it fails.
    while (knife->cutSeq.isActive()) {
        EXPECT_FALSE(finger->activeSelf()) << Time::time();
        frame();
    }
    hand.release();
    EXPECT_EQ(potato[0]->line_count(), 2);
    ASSERT_TRUE(waitForLine(*potato[0]));
    EXPECT_TRUE(finger->activeSelf()) << "it guides to the next line again";
}

TEST_F(CutScene, TheKnifeCutsOnlyWhileItIsDragged) {
    dropOnBoard(0);
    Object* line = waitForLine(*potato[0]);
    ASSERT_TRUE(line);
    // Put over the line with the button up: nothing happens.
    knife->transform().setPosition(line->transform().position());
    frames(10);
    EXPECT_TRUE(line->activeSelf());
    EXPECT_EQ(potato[0]->line_count(), 0);
    EXPECT_EQ(count("sound cut"), 0u);
    // Back at rest, a real drag across the same line cuts.
    knife->transform().setPosition(knife->oldPos);
    frames(2);
    ASSERT_NO_FATAL_FAILURE(cutOnce(*potato[0]));
    EXPECT_EQ(count("sound cut"), 1u);
}

TEST_F(CutScene, APressWhileTheKnifeWaitsIsIgnoredForTheWholeDrag) {
    // No potato on the board yet: the knife waits and does not move at all.
    Vec3 rest = knife->transform().position();
    hand.press(screenOf(*blade));
    hand.moveTo({400, 300});
    EXPECT_EQ(knife->transform().position(), rest);
    hand.release();
    EXPECT_EQ(count("sound button_down"), 0u);
    EXPECT_EQ(count("sound button_up"), 0u);

    // Pressed again during a stroke and held until the knife is free: the drag still does not
    // take it along; letting go is the knife's again.
    dropOnBoard(0);
    ASSERT_NO_FATAL_FAILURE(cutOnce(*potato[0]));
    // cutOnce lets go when the stroke ends, but the knife stays in its waiting state until the
    // slice has landed. This press falls into that gap.
    hand.press(screenOf(*blade));
    ASSERT_TRUE(knife->isWait());
    ASSERT_TRUE(until([&] { return !knife->isWait(); }, 60));
    hand.moveTo({400, 300});
    EXPECT_EQ(knife->point_count, 0);
    EXPECT_NEAR(Vec3::distance(knife->transform().position(), rest), 0, 1e-3);
    hand.release();
    // One for the whole test: the release in the first part, the potato's drop and the release
    // that ended the cut made no such sound.
    EXPECT_EQ(count("sound button_up"), 1u);
}

TEST_F(CutScene, TheKnifeCannotBeTakenBetweenACutAndTheNextLine) {
    dropOnBoard(0);
    ASSERT_NO_FATAL_FAILURE(cutOnce(*potato[0]));
    // Refused right after the 1 s stroke and while the cut slice is still moving aside...
    for (double after : {0.05, 0.25}) {
        until([&] { return Time::time() >= strokeEnd + after; });
        size_t downs = count("sound button_down");
        hand.press(screenOf(*blade));
        EXPECT_EQ(count("sound button_down"), downs) << after << " s after the stroke";
        EXPECT_EQ(knife->point_count, 0);
        hand.release();
    }
    // ...and free once it has landed, 0.3 s after the stroke, before the next line shows.
    ASSERT_TRUE(until([&] { return !knife->isWait(); }, 60));
    EXPECT_NEAR(Time::time() - strokeEnd, 0.3, 1.0 / 60 + 1e-6);
    EXPECT_FALSE(group(*potato[0], "first_cut_lines")->child(1)->activeSelf());
    hand.press(screenOf(*blade));
    // Together with the sound below, this shows that the press was accepted although no line is
    // there to cut yet.
    EXPECT_EQ(knife->point_count, 1);
    EXPECT_EQ(count("sound button_down"), 3u);  // the potato, the cut, this press
}

TEST_F(CutScene, AKnifeLetGoWithoutCuttingGoesBackAndTheFingerShowsTheLineAgain) {
    dropOnBoard(0);
    Object* line = waitForLine(*potato[0]);
    ASSERT_TRUE(line);
    hand.press(screenOf(*blade));
    hand.moveTo({300, 600});
    EXPECT_FALSE(potato[0]->isRoutineRunning("PlayerTips"));
    EXPECT_FALSE(finger->activeSelf());
    hand.release();
    EXPECT_NEAR(Vec3::distance(knife->transform().position(), knife->oldPos), 0, 1e-3);
    EXPECT_EQ(knife->point_count, 0);
    EXPECT_EQ(count("sound button_up"), 1u);
    EXPECT_TRUE(knife->seq.isActive()) << "it wiggles again";
    EXPECT_TRUE(potato[0]->isRoutineRunning("PlayerTips"));
    EXPECT_TRUE(finger->activeSelf());
    // From the knife: above its resting tip, as near as the whole hand still shows.
    Vec3 from = finger->transform().position();
    EXPECT_NEAR(from.x, knife->oldPos.x, 1);
    EXPECT_GE(from.y, knife->oldPos.y - 1e-3);
    EXPECT_LT(from.y, knife->oldPos.y + 10);
    EXPECT_NEAR(testing_support::screenRect(*finger).y, 0, 20) << "just clear of the bottom";
    EXPECT_TRUE(line->activeSelf());
}

TEST_F(CutScene, AfterTheSixthCutTheKnifeWaitsUntilTheNextPotatoIsOnTheBoard) {
    ASSERT_NO_FATAL_FAILURE(cutPotato(0));
    // Sixty idle frames show that the wait is a lasting state and not the tail of an animation;
    // only the next potato on the board ends it.
    frames(60);
    size_t downs = count("sound button_down");
    hand.press(screenOf(*blade));
    hand.release();
    EXPECT_TRUE(knife->isWait());
    EXPECT_EQ(count("sound button_down"), downs);
    dropOnBoard(1);
    EXPECT_FALSE(knife->isWait());
    EXPECT_EQ(knife->nowPotato.get(), &potato[1]->object());
}

TEST_F(CutScene, EachPotatosFriesGoToTheFirstFreePlaceOnThePlate) {
    // A place counts as taken when it has a child, whatever that child is, so an empty object is
    // enough to block the first one.
    Object::create("taken", plate->child(0));  // something already lies there
    ASSERT_NO_FATAL_FAILURE(cutPotato(2));
    EXPECT_EQ(potato[2]->object().parent(), plate->child(1));
    // Potato 2 went first and took place 1, so potato 0 gets place 2: places follow the order of
    // finishing, not the potatoes' own numbers.
    ASSERT_NO_FATAL_FAILURE(cutPotato(0));
    EXPECT_EQ(potato[0]->object().parent(), plate->child(2));
}

TEST_F(CutScene, TheBackButtonLeadsToTheFoodChooserAndTheBackKeyToTheMenu) {
    struct Case {
        bool key;
        const char* scene;
    } cases[] = {{false, "ChooseFoodType"}, {true, "Main"}};
    for (auto& c : cases) {
        // The scene is entered afresh for each case, since the previous case left it. The
        // fixture's pointers belong to the earlier visit, which is why the back button is looked
        // up again by its path.
        ASSERT_TRUE(scenes::activateNow("Fries_2"));
        frame();
        if (c.key) {
            input::pushKey(input::Key::Escape);
        } else {
            Object* back = world::findPath("Canvas/back");
            ASSERT_TRUE(back);
            hand.press(screenOf(*back));
            hand.release();
        }
        frames(2);
        EXPECT_EQ(scenes::activeName(), c.scene);
    }
    EXPECT_EQ(count("sound button_down"), 1u) << "the button's press, not the key";
}

TEST(CutScript, ThePlaythroughScriptCutsThreePotatoesAndLeavesForTheFryingScene) {
    auto data = testing_support::makeTempDir("cut-run");
    std::ifstream in(std::string(SS_TEST_SCRIPTS) + "/fries_2.script");
    std::stringstream script;
    script << in.rdbuf();
    // A script that could not be opened also ends up as an empty string, so this stops the test
    // before the game is run without any input.
    ASSERT_FALSE(script.str().empty());
    auto r = testing_support::runGame(
        "--headless --trace --scene Fries_2 --seconds 62 --data-dir " + data.string(),
        script.str());
    // Removed before the first check on the result, so that a failed assertion does not leave the
    // directory behind.
    std::filesystem::remove_all(data);
    ASSERT_EQ(r.exitCode, 0) << r.all();
    EXPECT_EQ(r.count("sound cut"), 18u) << r.all();
    EXPECT_EQ(r.count("sound success"), 1u);
    // Three potatoes picked up and eighteen knife presses, plus the next-scene button.
    EXPECT_EQ(r.count("sound button_down"), 3u + 18u + 1u);
    // Three potatoes with five such releases each make 15; the sixth release of a potato finds the
    // knife waiting and is silent.
    EXPECT_EQ(r.count("sound button_up"), 15u)
        << "each release after a cut but the last of a potato";
    EXPECT_TRUE(r.has("scene Fries_3")) << r.all();
    // Strictly more than two seconds, because the next button shows only after that time and still
    // has to be pressed.
    EXPECT_GT(r.timeOf("scene Fries_3"), r.timeOf("sound success") + 2.0);
    EXPECT_EQ(r.err.find("missing reference"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace fries2
