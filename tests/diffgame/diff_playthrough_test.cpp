// Playthroughs of the difference game as a child plays it, from the level select to a won
// level, with the stand-in levels and, once they are in the tree, the generated level 1: every
// difference tapped where the level data puts it, a loss revived through the desktop host's
// simulated video, progress kept across a restart, and the cooking wiggle back at rest after.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "cooking/fries/water_control.hpp"
#include "diffgame/diff_fixture.hpp"
#include "diffgame/lvl_data.hpp"
#include "engine/core/log.hpp"

using namespace eng;
using game::Settings;

namespace {

class Playthrough : public testing_support::DiffSceneTest {
  protected:
    Playthrough() = default;
    explicit Playthrough(Options o) : DiffSceneTest(std::move(o)) {}

    Object& picture(bool right) const {
        return *find(right ? "Canvas/game/rightImage" : "Canvas/game/leftImage");
    }
    // Where the level data puts the patch that difference i shows, on either picture.
    Vec2 difference(int i, bool right) const {
        Object* d = picture(true).find("diff_" + std::to_string(i));
        std::string name = d->getComponent<Image>()->sprite.name().substr(
            std::string("Sprite/diff/target/").size());
        auto c = game::patchCentre(name);
        return onPicture(picture(right), c->x - 285.0f, 320.0f - c->y);
    }
    // A point of the left picture that lies in no patch of the level.
    Vec2 nowhere() const {
        const auto& names = (*Settings::allLevel)[static_cast<size_t>(game()->level)].filenames;
        for (float y = 310; y > -310; y -= 20)
            for (float x = -275; x < 275; x += 20) {
                bool clear = true;
                for (const std::string& n : names) {
                    auto c = game::patchCentre(n);
                    Sprite s = Sprite::load("Sprite/diff/target/" + n);
                    float cx = c->x - 285.0f, cy = 320.0f - c->y;
                    if (std::abs(x - cx) <= s.width() / 2 + 2 &&
                        std::abs(y - cy) <= s.height() / 2 + 2)
                        clear = false;
                }
                if (clear) return onPicture(picture(false), x, y);
            }
        ADD_FAILURE() << "a level covered all over";
        return {};
    }
    Object* levelButton(int shown) const {
        return find("Canvas/select/small/level_" + std::to_string(shown));
    }
    const Sprite& lookOf(int shown) const {
        return levelButton(shown)->find("Image")->getComponent<Image>()->sprite;
    }

    // From the level select (progress 0) into level 1, as a child gets there.
    void intoLevelOne() {
        open("LevelSelect");
        frames(40);                           // looks around first
        hand.tap(screenOf(*levelButton(2)));  // locked: nothing
        frames(10);
        ASSERT_EQ(scenes::activeName(), "LevelSelect");
        hand.tap(screenOf(*levelButton(1)));
        ASSERT_TRUE(until([&] { return scenes::activeName() == "DiffGame"; }, 5));
        frame();
        ASSERT_TRUE(game() && game()->ready());
        EXPECT_EQ(game()->level, 0);
    }
    // Taps every difference, on alternate pictures, with a clumsy second tap on the first one,
    // a look at the back button's question half-way, and pauses between.
    void findEveryDifference() {
        for (int i = 0; i < 9; ++i) {
            hand.tap(difference(i, i % 2 == 1));
            EXPECT_EQ(game()->progress, i + 1) << "difference " << i;
            frames(15);
            if (i == 0) {
                hand.tap(difference(0, true));  // the same one again: costs nothing
                EXPECT_EQ(game()->heartNum, game()->hasRevived ? 1 : 3);
            }
            if (i == 4) {
                hand.tap(screenOf(*find("Canvas/game/back")));
                press("exit_dialog", "no");
                frames(20);
                ASSERT_EQ(scenes::activeName(), "DiffGame");
            }
        }
    }
};

TEST_F(Playthrough,
       LevelOneFromTheLevelSelectIsWonByTappingEachDifferenceAndTheProgressOutlivesARestart) {
    ASSERT_NO_FATAL_FAILURE(intoLevelOne());
    ASSERT_NO_FATAL_FAILURE(findEveryDifference());
    ASSERT_TRUE(until([&] { return showing("success_dialog"); }, 60));
    EXPECT_EQ(count("sound diff_right"), 9u);
    EXPECT_EQ(count("sound diff_wrong"), 0u);
    EXPECT_EQ(count("sound diff_success"), 1u);
    EXPECT_EQ(storedProgress(), 1);
    press("success_dialog", "no");
    ASSERT_TRUE(until([&] { return scenes::activeName() == "LevelSelect"; }, 5));
    frame();
    EXPECT_EQ(lookOf(1), select()->btn_sprits[0]);
    EXPECT_EQ(lookOf(2), select()->btn_sprits[1]);

    restartApp();
    open("LevelSelect");
    EXPECT_EQ(select()->current_level, 1);
    EXPECT_EQ(lookOf(1), select()->btn_sprits[0]);
    EXPECT_EQ(lookOf(2), select()->btn_sprits[1]);
    hand.tap(screenOf(*levelButton(2)));
    ASSERT_TRUE(until([&] { return scenes::activeName() == "DiffGame"; }, 5));
    frame();
    EXPECT_EQ(game()->level, 1);
}

TEST_F(Playthrough, ClumsyHandsASwipeFindsNothingTheBackKeyStaysAndLeavingStopsTheGamesMusic) {
    ASSERT_NO_FATAL_FAILURE(intoLevelOne());
    // A press where nothing differs, then a fast swipe over every difference before letting go:
    // only the press counts.
    hand.press(nowhere());
    for (int i = 0; i < 9; ++i) hand.moveTo(difference(i, false), 2);
    hand.release();
    EXPECT_EQ(game()->heartNum, 2);
    EXPECT_EQ(game()->progress, 0);
    // Two fingers' worth of quick taps on one difference: found once.
    hand.tap(difference(3, true));
    hand.tap(difference(3, true));
    EXPECT_EQ(game()->progress, 1);
    EXPECT_EQ(game()->heartNum, 2);
    // The back key is not this screen's way out; idling changes nothing.
    input::pushKey(input::Key::Escape);
    frames(300);
    EXPECT_EQ(scenes::activeName(), "DiffGame");
    EXPECT_FALSE(showing("exit_dialog"));
    EXPECT_EQ(game()->heartNum, 2);
    // Half-way out by the back button: the game's music stops and the menu's comes back.
    hand.tap(screenOf(*find("Canvas/game/back")));
    size_t from = trace.size();
    press("exit_dialog", "yes");
    ASSERT_TRUE(until([&] { return scenes::activeName() == "LevelSelect"; }, 5));
    frames(30);
    EXPECT_NE(indexOf("stop diff_bgm", from), std::string::npos);
    EXPECT_NE(indexOf("loop bgm", from), std::string::npos);
    EXPECT_EQ(storedProgress(), 0);
    EXPECT_EQ(lookOf(1), select()->btn_sprits[1]) << "level 1 is still the one to play";
}

class RevivedPlaythrough : public Playthrough {
  protected:
    explicit RevivedPlaythrough(bool real = false)
        : Playthrough(Options{.realLevels = real, .desktopHost = true}) {}

    void loseReviveAndWin() {
        ASSERT_NO_FATAL_FAILURE(intoLevelOne());
        for (int k = 0; k < 3; ++k) {
            hand.tap(nowhere());
            frames(8);
        }
        hand.tap(difference(0, false));  // too late: the hearts are gone
        EXPECT_EQ(game()->progress, 0);
        ASSERT_TRUE(until([&] { return showing("revive_dialog"); }, 60));
        press("revive_dialog", "yes");
        EXPECT_TRUE(desktop().videoShowing());
        frames(60);
        hand.tap(difference(0, false));  // the video card takes the touches
        EXPECT_EQ(game()->progress, 0);
        ASSERT_TRUE(until([&] { return !desktop().videoShowing(); }, 240));
        frames(2);
        EXPECT_FALSE(showing("revive_dialog"));
        EXPECT_EQ(game()->heartNum, 1);
        EXPECT_TRUE(game()->hasRevived);
        ASSERT_NO_FATAL_FAILURE(findEveryDifference());
        ASSERT_TRUE(until([&] { return showing("success_dialog"); }, 60));
        EXPECT_EQ(storedProgress(), 1);
        press("success_dialog", "yes");
        ASSERT_TRUE(until([&] { return game() && game()->level == 1; }, 5));
        EXPECT_EQ(game()->heartNum, 3);
        EXPECT_FALSE(game()->hasRevived) << "a new attempt starts fresh";
    }
};

TEST_F(RevivedPlaythrough, ALevelLostByWrongTapsIsRevivedThroughTheSimulatedVideoAndThenWon) {
    loseReviveAndWin();
}

class RealLevelsRevived : public RevivedPlaythrough {
  protected:
    RealLevelsRevived() : RevivedPlaythrough(true) {}
};

TEST_F(RealLevelsRevived, TheGeneratedLevelOneLostIsRevivedThroughTheSimulatedVideoAndWon) {
    if (!res::find("data", {".json", ".txt"}))
        GTEST_SKIP() << "the generated levels are not in this tree yet";
    loseReviveAndWin();
}

class RealLevels : public Playthrough {
  protected:
    RealLevels() : Playthrough(Options{.realLevels = true}) {}
};

TEST_F(RealLevels, TheGeneratedLevelOneIsWonByTappingEachDifferenceWhereItsDataSays) {
    if (!res::find("data", {".json", ".txt"}))
        GTEST_SKIP() << "the generated levels are not in this tree yet";
    log::Capture logs;
    ASSERT_NO_FATAL_FAILURE(intoLevelOne());
    ASSERT_NO_FATAL_FAILURE(findEveryDifference());
    ASSERT_TRUE(until([&] { return showing("success_dialog"); }, 60));
    EXPECT_EQ(count("sound diff_wrong"), 0u);
    EXPECT_EQ(storedProgress(), 1);
    EXPECT_FALSE(logs.contains("level data:")) << "the generated data reads cleanly";
}

TEST_F(Playthrough, AfterTheDifferenceGameTheCookingWiggleStillComesBackToRestEveryPass) {
    play(0);
    hand.tap(difference(0, false));
    frames(10);  // the stars have set the process-wide defaults
    ASSERT_EQ(tw::defaultLoopType(), tw::LoopType::Incremental);
    open("Fries_1");
    auto* tap = find("Canvas/tap");
    ASSERT_TRUE(tap);
    ASSERT_TRUE(tap->getComponent<game::fries::WaterControl>()->seq.isActive());
    // Four windows of one pass (2.4 s: squash, stretch, rest): each reaches the same extremes
    // and ends in the same pose as the first.
    struct Pass {
        float minX = 9, maxX = 0, endX = 0, endY = 0;
    };
    std::vector<Pass> passes(4);
    for (int f = 0; f < 4 * 144; ++f) {
        frame();
        Vec3 s = tap->transform().localScale();
        Pass& p = passes[static_cast<size_t>(f / 144)];
        p.minX = std::min(p.minX, s.x);
        p.maxX = std::max(p.maxX, s.x);
        p.endX = s.x;
        p.endY = s.y;
    }
    for (size_t i = 0; i < passes.size(); ++i) {
        EXPECT_NEAR(passes[i].minX, 0.9f, 2e-3) << "pass " << i;
        EXPECT_NEAR(passes[i].maxX, passes[0].maxX, 1e-3) << "pass " << i;
        EXPECT_NEAR(passes[i].endX, passes[0].endX, 1e-3) << "pass " << i;
        EXPECT_NEAR(passes[i].endY, passes[0].endY, 1e-3) << "pass " << i;
    }
}

}  // namespace
