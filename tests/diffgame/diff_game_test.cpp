// The game screen from its real scene file over the stand-in levels: set-up, hit rectangles,
// hearts and the revive, hints, winning and saving, the dialogs and the music on the way out.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "diffgame/diff_fixture.hpp"
#include "diffgame/lvl_data.hpp"
#include "diffgame/shine_star.hpp"
#include "engine/core/log.hpp"

using namespace eng;
using game::DiffGameScript;
using game::Settings;
using V = std::vector<host::Value>;

namespace {

class DiffGame : public testing_support::DiffSceneTest {
  protected:
    DiffGame() = default;
    explicit DiffGame(Options o) : DiffSceneTest(std::move(o)) {}

    // The picture is dereferenced unchecked, so a game screen must be open, as it is after play.
    Object& left() const { return *find("Canvas/game/leftImage"); }
    Object& right() const { return *find("Canvas/game/rightImage"); }
    // A rectangle's x and y are its centre, in the picture's local units with the origin in the
    // middle of the picture, and not a corner.
    const Rect& rectOf(int i) const { return game()->rects[static_cast<size_t>(i)]; }
    // A tap at a point of a picture, in its local units, as the pointer handler passes it on.
    void tapAt(float x, float y, bool onRight = false) {
        // This skips the event system, so neither a dialog nor the mask stops such a tap; only the
        // game's own state can refuse it.
        game()->tapAt(onRight ? right() : left(), x, y);
        frame();
    }
    // The centre of the rectangle is tapped. This name hides the base class's find by path, which
    // the using line at the end of the class brings back.
    void find(int i, bool onRight = false) { tapAt(rectOf(i).x, rectOf(i).y, onRight); }
    // Goes up from difference 0, taking even ones on the left picture and odd ones on the right.
    // With left at 1 it finds 0 to 7 and leaves number 8.
    void findAllBut(int left) {
        for (int i = 0; i < 9 - left; ++i) find(i, i % 2 == 1);
    }
    void wrongTap() { tapAt(-284, 319); }  // the picture's top-left corner: no patch there
    const Sprite& heartSprite(int i) const {
        return find("Canvas/game/heart/heart" + std::to_string(i))->getComponent<Image>()->sprite;
    }
    // The arguments come in the order of the calls and reach back to the last host().clear(), so a
    // test that loops over cases clears first.
    std::vector<V> argsOf(const std::string& method) {
        std::vector<V> out;
        for (auto& c : host().calls())
            if (c.method == method) out.push_back(c.args);
        return out;
    }
    using DiffSceneTest::find;
};

TEST_F(DiffGame, SetUpShowsTheLevelItsHintsAndNinePatchesOverTheRightPicture) {
    // Levels 5 and 6 sit on either side of the change from one free hint to none; 0 and 232 are
    // the first and last level.
    struct Case {
        int level;
        int hints;
    } cases[] = {{0, 1}, {5, 1}, {6, 0}, {232, 0}};
    auto patches = testing_support::fixturePatches();
    for (auto& c : cases) {
        SCOPED_TRACE("level " + std::to_string(c.level));
        play(c.level);
        DiffGameScript* g = game();
        EXPECT_EQ(g->level, c.level);
        EXPECT_EQ(g->hintNum, c.hints);
        EXPECT_EQ(find("Canvas/game/hint")->getComponent<Image>()->sprite,
                  g->hint_sprite[c.hints ? 0 : 2]);
        EXPECT_EQ(find("Canvas/game/level/level_text")->getComponent<Text>()->text,
                  std::to_string(c.level + 1));
        // Levels count from 0 in the code, are shown from 1 and have pictures numbered from 201,
        // so level 232 shows "233" and uses lvl433.
        std::string picture = "Sprite/diff/target/full/lvl" + std::to_string(c.level + 201);
        EXPECT_EQ(left().getComponent<Image>()->sprite.name(), picture);
        EXPECT_EQ(right().getComponent<Image>()->sprite.name(), picture);
        std::vector<std::string> seen;
        for (int i = 0; i < 9; ++i) {
            Object* d = right().find("diff_" + std::to_string(i));
            ASSERT_TRUE(d) << i;
            auto* img = d->getComponent<Image>();
            // A patch must not take the pointer, or a tap on it would never reach the picture that
            // handles it.
            EXPECT_FALSE(img->raycastTarget);
            std::string name = img->sprite.name().substr(std::string("Sprite/diff/target/").size());
            auto centre = game::patchCentre(name);
            ASSERT_TRUE(centre) << name;
            auto* rt = d->getComponent<RectTransform>();
            // The patch centre is measured in pixels from the top left of a 570 by 640 picture,
            // while anchored positions count up from the bottom. A centre of (100, 200) gives an
            // anchored position of (100, 440).
            EXPECT_EQ(rt->anchoredPosition(), (Vec2{float(centre->x), 640.0f - centre->y})) << name;
            // Hit rectangles count from the middle of the picture instead: the same centre of
            // (100, 200) becomes (-185, 120).
            EXPECT_EQ(rectOf(i), (Rect{centre->x - 285.0f, 320.0f - centre->y, img->sprite.width(),
                                       img->sprite.height()}))
                << name;
            for (auto& s : seen) EXPECT_NE(s, name) << "nine different patches";
            seen.push_back(name);
        }
        for (int i = 0; i < 9; ++i)
            EXPECT_FALSE(find("Canvas/game/progress/tick" + std::to_string(i))->activeSelf());
        EXPECT_FALSE(find("Canvas/game/zhezhao")->activeSelf());
    }
    // One start of the music for each of the four openings.
    EXPECT_EQ(count("loop diff_bgm"), 4u);
}

TEST_F(DiffGame, HitRectanglesCountTheirLowerEdgesNotTheirUpperOnesAfterTruncatingTowardZero) {
    struct Case {
        float x, y;
        bool hit;
        const char* what;
    } cases[] = {
        {0, 5, true, "left edge"},
        {5, 0, true, "bottom edge"},
        {10, 5, false, "right edge"},
        {5, 10, false, "top edge"},
        {9.9f, 9.9f, true, "just inside the top-right corner"},
        {-0.5f, 5, true, "-0.5 truncates to 0, on the edge"},
        {-1, 5, false, "left of the edge"},
        {5, -1, false, "below the edge"},
    };
    for (auto& c : cases) {
        // The level is opened again for every case, so hearts start at 3 and progress at 0.
        play(6);
        game()->rects[4] = {5, 5, 10, 10};  // from 0 to 10 either way
        // Coordinates lose their fraction before the comparison: 9.9 becomes 9 and lies below the
        // upper edge, while 10 is already outside. A miss must also lie outside the other eight
        // rectangles, which keep the level's own places, or it would cost no heart.
        tapAt(c.x, c.y);
        EXPECT_EQ(game()->matched[4], c.hit ? 1 : 0) << c.what;
        EXPECT_EQ(game()->heartNum, c.hit ? 3 : 2) << c.what;
        EXPECT_EQ(game()->progress, c.hit ? 1 : 0) << c.what;
    }
}

TEST_F(DiffGame, InAnOverlapTheLowerNumberedFoundOneLetsTheOtherBeFoundAndAFoundOneCostsNothing) {
    play(6);
    // Centred on 0 and 40 wide, this one spans -20 to 20 in x; the next, centred on 20, spans 0 to
    // 40. So x = -10 lies in the first alone and x = 10 in both.
    game()->rects[0] = {0, 0, 40, 40};
    game()->rects[1] = {20, 0, 40, 40};  // overlapping from x 0 to 20
    tapAt(-10, 0);                       // only 0
    ASSERT_EQ(game()->matched[0], 1);
    size_t rights = count("sound diff_right");
    tapAt(10, 0, true);  // the overlap, on the right picture
    EXPECT_EQ(game()->matched[1], 1);
    EXPECT_EQ(count("sound diff_right"), rights + 1);
    tapAt(-10, 0);  // 0 again
    EXPECT_EQ(game()->heartNum, 3);
    EXPECT_EQ(game()->progress, 2);
    EXPECT_EQ(count("sound diff_right"), rights + 1);
    EXPECT_EQ(count("sound diff_wrong"), 0u);
    // Each find framed both pictures and set two stars twinkling in the rectangle.
    int stars = 0;
    // Two finds at two stars each make four; the third tap, on a difference already found, adds
    // none.
    for (Object* p : {&left(), &right()})
        for (size_t i = 0; i < p->childCount(); ++i)
            stars += p->child(i)->getComponent<game::ShineStar>() != nullptr;
    EXPECT_EQ(stars, 4);
    EXPECT_TRUE(find("Canvas/game/progress/tick1")->activeSelf());
    EXPECT_FALSE(find("Canvas/game/progress/tick2")->activeSelf());
}

TEST_F(DiffGame, ThreeWrongTapsEmptyTheHeartsFromTheRightThenTheReviveOfferAndNoneAfterARevive) {
    play(0);
    const auto& sprites = game()->heart_sprite;
    // Row k lists the hearts that are empty after wrong tap k, counting from 0: heart 2 goes first
    // and heart 0 last.
    std::vector<std::vector<int>> empty = {{2}, {2, 1}, {2, 1, 0}};
    for (int k = 0; k < 3; ++k) {
        wrongTap();
        for (int h = 0; h < 3; ++h) {
            // heart_sprite[0] is the full heart and heart_sprite[1] the empty one.
            bool e = std::find(empty[k].begin(), empty[k].end(), h) != empty[k].end();
            EXPECT_EQ(heartSprite(h), sprites[e ? 1 : 0]) << "tap " << k << ", heart " << h;
        }
    }
    EXPECT_EQ(count("sound diff_wrong"), 3u);
    EXPECT_TRUE(game()->isFinish);
    // A right tap and a wrong one are both tried, as a finished board must ignore either.
    find(0);
    wrongTap();
    EXPECT_EQ(count("sound diff_wrong"), 3u) << "taps are ignored once the last heart is gone";
    EXPECT_EQ(game()->progress, 0);
    // The last wrong tap and the two ignored ones ran a frame each, so this makes 29, one short of
    // half a second. The three frames after it reach 32, and the offer must be up by then.
    frames(26);
    EXPECT_FALSE(showing("revive_dialog"));
    frames(3);
    EXPECT_TRUE(showing("revive_dialog"));
    EXPECT_FALSE(showing("fail_dialog"));

    press("revive_dialog", "yes");
    EXPECT_EQ(argsOf("playVideo"), (std::vector<V>{{std::string("heart")}}));
    EXPECT_TRUE(showing("revive_dialog")) << "open while the video is offered";
    // The reward hangs on this message and not on the press of Yes: until it arrives the dialog
    // stays open and no heart is given back.
    host::sendMessage("AdManager", "OnVideoFinish", "");
    frame();
    EXPECT_FALSE(showing("revive_dialog"));
    EXPECT_EQ(game()->heartNum, 1);
    EXPECT_EQ(heartSprite(0), sprites[0]);
    EXPECT_EQ(heartSprite(1), sprites[1]);
    EXPECT_FALSE(game()->isFinish);
    EXPECT_EQ(argsOf("uEvent"), (std::vector<V>{{std::string("reward"), std::string("heart")}}));

    find(0);
    EXPECT_EQ(game()->progress, 1) << "play goes on";
    // The revive gave a single heart, so one wrong tap ends the attempt again.
    wrongTap();
    frames(31);
    EXPECT_TRUE(showing("fail_dialog")) << "no second revive";
    EXPECT_FALSE(showing("revive_dialog"));
    // The second argument is the level as shown, counted from 1: level 0 reports "1", and level 3
    // in the next test "4".
    EXPECT_EQ(argsOf("gamePause"), (std::vector<V>{{5, std::string("1")}}));
    EXPECT_EQ(count("sound diff_fail"), 1u);
}

TEST_F(DiffGame, ALossWithoutAReviveGoesToTheFailDialog) {
    struct Case {
        const char* how;
        bool adsOpen, videoReady;
        const char* reviveAnswer;  // nullptr: no offer
    } cases[] = {
        {"ads off", false, true, nullptr},
        {"revive refused", true, true, "no"},
        {"no video ready, then refused", true, false, "yes"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.how);
        // The host's answers are set before the level is opened and stay in force for the whole
        // attempt.
        host().answer("isAdOpen", c.adsOpen);
        host().answer("isVideoReady", c.videoReady);
        host().clear();
        play(3);
        for (int k = 0; k < 3; ++k) wrongTap();
        frames(31);
        EXPECT_EQ(showing("revive_dialog"), c.reviveAnswer != nullptr);
        if (c.reviveAnswer && std::string(c.reviveAnswer) == "yes") {
            press("revive_dialog", "yes");
            frames(30);
            EXPECT_TRUE(showing("revive_dialog")) << "nothing to watch: the offer stays";
            // Yes without a video ready asks the host for nothing and leaves the offer open, so
            // the child can still refuse it.
            EXPECT_EQ(host().count("playVideo"), 0u);
            EXPECT_FALSE(showing("fail_dialog"));
            press("revive_dialog", "no");
        } else if (c.reviveAnswer) {
            press("revive_dialog", c.reviveAnswer);
        }
        frames(20);
        EXPECT_TRUE(showing("fail_dialog"));
        EXPECT_EQ(argsOf("gamePause"), (std::vector<V>{{5, std::string("4")}}));
        // Retry plays the same level again, from scratch.
        press("fail_dialog", "yes");
        // The retry loads the scene anew, so a couple of frames pass before the new board is
        // looked up.
        frames(2);
        EXPECT_EQ(game()->level, 3);
        EXPECT_EQ(game()->heartNum, 3);
    }
}

TEST_F(DiffGame, AfterTheFailDialogIsClosedTheFinishedBoardTakesNoTapsNorHints) {
    play(0);
    for (int k = 0; k < 3; ++k) wrongTap();
    frames(31);
    press("revive_dialog", "no");
    frames(20);
    press("fail_dialog", "no");
    frames(20);
    EXPECT_FALSE(showing("fail_dialog"));
    hand.tap(screenOf(*find("Canvas/game/hint")));
    // Over three seconds, enough for a marker at 400 units a second to cross some 1,200 units, so
    // a hint that had wrongly begun would show in the progress.
    frames(200);
    EXPECT_EQ(game()->progress, 0);
    EXPECT_EQ(game()->hintNum, 1);
    // The single call is the one from the loss; closing the fail dialog and tapping the hint add
    // none.
    EXPECT_EQ(host().count("gamePause"), 1u);
    hand.tap(screenOf(*find("Canvas/game/back")));
    EXPECT_TRUE(showing("exit_dialog")) << "the back button still works";
}

TEST_F(DiffGame, AHintFliesToTheFirstUnfoundDifferenceAndFindingTheNinthWinsLikeATap) {
    play(0);
    findAllBut(1);
    ASSERT_EQ(game()->progress, 8);
    Object* hint = find("Canvas/game/hint");
    hand.tap(screenOf(*hint));
    Object* mask = find("Canvas/game/zhezhao");
    EXPECT_TRUE(mask->activeSelf());
    // The hint is spent as soon as it is tapped, not when the marker arrives.
    EXPECT_EQ(game()->hintNum, 0);
    EXPECT_EQ(hint->getComponent<Image>()->sprite, game()->hint_sprite[2]);
    EXPECT_EQ(argsOf("uEvent"), (std::vector<V>{{std::string("game_hint"), std::string("0")}}));
    // The marker flies at 400 units a second from the button to the difference on the left.
    Vec3 from = hint->transform().localPosition();
    // The rectangle is in the left picture's units; adding the picture's position brings it into
    // the board's, where the button's position is also measured. Both are children of Canvas/game.
    Vec3 to = Vec3{rectOf(8).x, rectOf(8).y, 0} + left().transform().localPosition();
    float flight = Vec3::distance(from, to) / 400;
    double started = Time::time();
    hand.tap(screenOf(left()) + Vec2{-200, 250});  // under the mask: it reaches no picture
    EXPECT_EQ(game()->heartNum, 3);
    ASSERT_TRUE(until([&] { return game()->progress == 9; }, 300));
    // The flight, then the fade with the swell, then the find; the sequence starts a frame late.
    EXPECT_NEAR(Time::time() - started, flight + 0.3 + 1 / 60.0, 2.5 / 60);
    EXPECT_FALSE(mask->activeSelf());
    EXPECT_EQ(game()->matched[8], 1);
    EXPECT_TRUE(game()->isFinish);
    ASSERT_TRUE(until([&] { return showing("success_dialog"); }, 40));
    EXPECT_EQ(count("sound diff_success"), 1u);
    EXPECT_EQ(argsOf("gamePause"), (std::vector<V>{{4, std::string("1")}}));
    EXPECT_EQ(storedProgress(), 1);
}

TEST_F(DiffGame, ARewardedHintOncePerAttemptWhenNoneIsLeft) {
    // Level 6 starts without a hint, so the first tap on the button opens the offer.
    play(6);
    Object* hint = find("Canvas/game/hint");
    hand.tap(screenOf(*hint));
    EXPECT_TRUE(showing("hint_dialog"));
    press("hint_dialog", "yes");
    EXPECT_EQ(argsOf("playVideo"), (std::vector<V>{{std::string("hint")}}));
    frames(20);
    EXPECT_FALSE(showing("hint_dialog")) << "its Yes closes it";
    // Yes closes this dialog at once, unlike the revive offer, but the hint itself comes only when
    // the video has finished.
    EXPECT_EQ(game()->hintNum, 0);
    host::sendMessage("AdManager", "OnVideoFinish", "");
    frame();
    EXPECT_EQ(game()->hintNum, 1);
    EXPECT_EQ(hint->getComponent<Image>()->sprite, game()->hint_sprite[0]);
    EXPECT_EQ(argsOf("uEvent"), (std::vector<V>{{std::string("reward"), std::string("hint")}}));
    hand.tap(screenOf(*hint));
    ASSERT_TRUE(until([&] { return game()->progress == 1; }, 300));
    EXPECT_EQ(game()->matched[0], 1);
    hand.tap(screenOf(*hint));
    frames(20);
    EXPECT_FALSE(showing("hint_dialog")) << "one rewarded hint per attempt";
    EXPECT_EQ(host().count("playVideo"), 1u);
    // Three taps on the hint button and one on Yes; the last hint tap clicks too, though it opens
    // nothing.
    EXPECT_EQ(count("sound diff_click"), 4u);
}

TEST_F(DiffGame, WinningOpensTheNextLevelOnlyFromTheHighestOpenOneAndNextWrapsToTheFirst) {
    // Stored progress is the highest open level. Winning level 0 with 0 stored makes it 1; winning
    // level 3 with 10 stored changes nothing. After level 232 it becomes 233, while Next goes
    // round to 0.
    struct Case {
        int level, stored, storedAfter, next;
    } cases[] = {
        {0, 0, 1, 1},
        {232, 232, 233, 0},
        {3, 10, 10, 4},
        {232, 233, 233, 0},
    };
    for (auto& c : cases) {
        SCOPED_TRACE("level " + std::to_string(c.level) + ", stored " + std::to_string(c.stored));
        storeProgress(c.stored);
        play(c.level);
        findAllBut(0);
        // The ninth find has run a single frame by now, and progress is saved only when the half
        // second is over.
        EXPECT_EQ(storedProgress(), c.stored) << "not before the half second";
        ASSERT_TRUE(until([&] { return showing("success_dialog"); }, 40));
        EXPECT_EQ(storedProgress(), c.storedAfter);
        press("success_dialog", "yes");
        frames(2);
        EXPECT_EQ(scenes::activeName(), "DiffGame");
        EXPECT_EQ(Settings::current_level, c.next);
        EXPECT_EQ(game()->level, c.next);
    }
}

TEST_F(DiffGame, TheWaysBackToTheLevelSelectPutTheMenuMusicBackAndARetryKeepsTheGamesOwn) {
    struct Case {
        const char* how;
        const char* scene;
        const char* music;
        std::vector<V> pauses;
    } cases[] = {
        {"success, then the level select", "LevelSelect", "bgm", {{4, std::string("2")}}},
        {"back, yes", "LevelSelect", "bgm", {{3, std::string("2")}}},
        {"back, no", "DiffGame", "diff_bgm", {}},
        {"lost, retry", "DiffGame", "diff_bgm", {{5, std::string("2")}}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.how);
        host().clear();
        // Set to true first, so the later check for false proves that leaving the game changed it.
        Settings::showBigLevel = true;
        play(1);
        // Taken after play, so the music started by the opening itself is not counted; a retry has
        // to start it once more.
        size_t from = trace.size();
        std::string how = c.how;
        if (how.rfind("success", 0) == 0) {
            findAllBut(0);
            frames(31);
            press("success_dialog", "no");
        } else if (how.rfind("back", 0) == 0) {
            hand.tap(screenOf(*find("Canvas/game/back")));
            press("exit_dialog", how == "back, yes" ? "yes" : "no");
        } else {
            for (int k = 0; k < 3; ++k) wrongTap();
            frames(31);
            press("revive_dialog", "no");
            frames(20);
            press("fail_dialog", "yes");
        }
        frames(25);
        EXPECT_EQ(scenes::activeName(), c.scene);
        // The first argument goes with the way out: 4 for a win, 5 for a loss, 3 for leaving by
        // the back button. Leaving is reported on Yes alone, so opening the exit dialog and
        // answering No sends nothing.
        EXPECT_EQ(argsOf("gamePause"), c.pauses);
        if (std::string(c.scene) == "LevelSelect") {
            EXPECT_FALSE(Settings::showBigLevel) << "the level select opens on a page";
            EXPECT_NE(indexOf("loop bgm", from), std::string::npos);
            EXPECT_EQ(indexOf("loop diff_bgm", from), std::string::npos);
        } else if (how == "back, no") {
            EXPECT_FALSE(showing("exit_dialog"));
            EXPECT_EQ(indexOf("loop bgm", from), std::string::npos);
        } else {
            EXPECT_NE(indexOf("loop diff_bgm", from), std::string::npos);
        }
    }
}

TEST_F(DiffGame, OpenedWithoutPlayableDataTheGameSendsTheChildBackToTheLevelSelect) {
    log::Capture logs;
    // Levels run to 232, so 400 has no data; the log counts from 1 and therefore says 401.
    Settings::current_level = 400;
    // play cannot be used here, as it asserts that the game is ready. The state is checked before
    // any frame runs, because the next frame already leaves for the level select.
    ASSERT_TRUE(scenes::activateNow("DiffGame"));
    ASSERT_TRUE(game());
    EXPECT_FALSE(game()->ready());
    EXPECT_EQ(logs.count("level 401 has no level data; back to the level select"), 1u);
    frame();
    EXPECT_EQ(scenes::activeName(), "LevelSelect");
    EXPECT_EQ(count("loop diff_bgm"), 0u);
}

TEST_F(DiffGame, OnAScreenOfAnotherShapeTheBoardIsStretchedOverItAndTapsStillFindTheirDifference) {
    play(0);
    Object& board = *find("Canvas/game");
    EXPECT_NEAR(board.transform().localScale().x, 1280.0f / 1440, 1e-4);
    // At 1280 by 720 both factors are 0.889, so the 1440 by 810 board shrinks evenly; on the later
    // screen the height factor becomes 960 / 810, about 1.185, and the board is stretched.
    EXPECT_NEAR(board.transform().localScale().y, 720.0f / 810, 1e-4);
    screen::setSize(1024, 768);  // a tablet turned sideways: the canvas shows 1280 × 960
    frames(2);
    EXPECT_NEAR(board.transform().localScale().x, 1280.0f / 1440, 1e-4);
    EXPECT_NEAR(board.transform().localScale().y, 960.0f / 810, 1e-4);
    for (int i : {0, 4}) {
        // The point lies two units inside the lower right corner, where an error in turning screen
        // points into picture units would show most; a tap on the centre could still hit by luck.
        // One difference is tried on each picture.
        hand.tap(onPicture(i == 0 ? left() : right(), rectOf(i).x + rectOf(i).width / 2 - 2,
                           rectOf(i).y - rectOf(i).height / 2 + 2));  // near a corner
        EXPECT_EQ(game()->matched[static_cast<size_t>(i)], 1) << i;
    }
    EXPECT_EQ(game()->heartNum, 3);
}

class DebugDiffGame : public DiffGame {};

TEST_F(DebugDiffGame, ADebugHostShowsEveryHitRectangleInBlue) {
    // SetUp answered false, so this has to come before play: the rectangles are looked for as soon
    // as the level is open.
    host().answer("isDebug", true);
    play(0);
    for (int i = 0; i < 9; ++i) {
        Object* d = right().find("debug_" + std::to_string(i));
        ASSERT_TRUE(d) << i;
        EXPECT_EQ(d->getComponent<Image>()->color, (Color{0, 0, 1, 1}));
        EXPECT_EQ(d->getComponent<Image>()->type, "sliced");
        // The position and size come from the same rectangles the taps are tested against, so what
        // is drawn is the true hit area.
        EXPECT_EQ(d->transform().localPosition(), (Vec3{rectOf(i).x, rectOf(i).y, 0}));
        EXPECT_EQ(d->getComponent<RectTransform>()->size(),
                  (Vec2{rectOf(i).width, rectOf(i).height}));
    }
}

}  // namespace
