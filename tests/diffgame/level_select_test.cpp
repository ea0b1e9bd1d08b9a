// The level select from its real scene file: which page opens for the stored progress, how
// each button looks and answers, the locked page, the way back, a level without data, and the
// entry button of the food chooser.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "diffgame/diff_fixture.hpp"
#include "engine/core/log.hpp"

using namespace eng;
using game::Settings;

namespace {

// Opens the LevelSelect scene, taps its objects and reads the outcome from the scene tree, the
// game settings, the host calls and the log. The helpers look objects up on each call, so they
// follow the scene that is open now. Progress and Settings::current_level count levels from 0
// while button names and texts count from 1: progress 60 makes button 61 the current one. Where a
// test depends on the progress, it is stored before the scene opens; scene changes and removed
// buttons are checked after at least one more frame.
class LevelSelect : public testing_support::DiffSceneTest {
  protected:
    LevelSelect() = default;
    // Passes the options down to DiffSceneTest, so that a derived fixture can run the same scene
    // on other level data.
    explicit LevelSelect(Options o) : DiffSceneTest(std::move(o)) {}

    Object* small() const { return find("Canvas/select/small"); }
    Object* big() const { return find("Canvas/select/big"); }
    // `shown` must lie on the page now open: callers dereference the result without a check, and
    // small holds the buttons of one page at a time.
    Object* button(int shown) const { return small()->find("level_" + std::to_string(shown)); }
    const Sprite& spriteOf(int shown) const {
        return button(shown)->find("Image")->getComponent<Image>()->sprite;
    }
    // Reads activeSelf, so the answer for page 0..3 holds even while the overview around the lock
    // is switched off.
    bool locked(int page) const {
        return big()->find("BigLevel" + std::to_string(page) + "/lock")->activeSelf();
    }
};

TEST_F(LevelSelect, TheStoredProgressChoosesThePageTheLocksAndHowEveryButtonLooks) {
    struct Case {
        int progress;
        int page;                 // the page that opens
        int first, last;          // its buttons, as shown
        std::vector<bool> locks;  // BigLevel0..3/lock
        // Progress + 1 while that level exists: 59 gives 60. Progress 233 is past the last index,
        // 232, so no button turns.
        int current;              // the rotating button, 0 for none
    } cases[] = {
        {0, 0, 1, 60, {false, true, true, true}, 1},
        {59, 0, 1, 60, {false, true, true, true}, 60},
        {60, 1, 61, 120, {false, false, true, true}, 61},
        {233, 3, 181, 233, {false, false, false, false}, 0},
    };
    for (auto& c : cases) {
        SCOPED_TRACE("progress " + std::to_string(c.progress));
        storeProgress(c.progress);
        open("LevelSelect");
        EXPECT_EQ(select()->current_level, c.progress);
        EXPECT_EQ(select()->unlock_index, c.page);
        EXPECT_FALSE(big()->activeSelf());
        EXPECT_TRUE(small()->activeSelf());
        // The last page is short: 233 - 181 + 1 = 53 buttons, against 60 in the other rows.
        ASSERT_EQ(small()->childCount(), static_cast<size_t>(c.last - c.first + 1));
        EXPECT_EQ(small()->child(0)->name, "level_" + std::to_string(c.first));
        for (int p = 0; p < 4; ++p)
            EXPECT_EQ(locked(p), c.locks[static_cast<size_t>(p)]) << "page " << p;
        const auto& sprites = select()->btn_sprits;
        std::vector<float> turnBefore;
        for (int n = c.first; n <= c.last; ++n) {
            int lev = n - 1;
            // 0 is a finished level, 1 the current one, 2 a locked one. With progress 60, button
            // 61 has lev 60 and gets 1; button 62 has lev 61 and gets 2.
            size_t look = lev < c.progress ? 0 : lev == c.progress ? 1 : 2;
            EXPECT_EQ(spriteOf(n), sprites[look]) << n;
            Color text = button(n)->find("Text")->getComponent<Text>()->color;
            // Compares two booleans, so it also fails when the text of an open level is grey.
            EXPECT_EQ(text == select()->grey, look == 2) << n;
            EXPECT_EQ(button(n)->find("Text")->getComponent<Text>()->text, std::to_string(n));
            // Kept per button because the check below is on the turn made, not on the angle
            // itself.
            turnBefore.push_back(button(n)->find("Image")->transform().localEulerAngles().z);
        }
        frames(60);  // 1 s: the current level's picture turns 60°
        for (int n = c.first; n <= c.last; ++n) {
            float turned = button(n)->find("Image")->transform().localEulerAngles().z -
                           turnBefore[static_cast<size_t>(n - c.first)];
            // The angle may wrap between the two readings: from 330 to 30 the difference is -300,
            // and adding 360 gives the expected 60.
            EXPECT_NEAR(std::fmod(turned + 360, 360.0f), n == c.current ? 60 : 0, 1e-2) << n;
        }
        if (c.current) {
            EXPECT_EQ(tw::defaultLoopType(), tw::LoopType::Incremental);
            EXPECT_EQ(tw::defaultEase(), tw::Ease::Linear);
        }
        // The cases share one test body, so the tween state is reset before the next one opens the
        // scene again.
        tw::reset();
    }
}

TEST_F(LevelSelect, TheLastPageHoldsFiftyThreeButtonsFourFullRowsAndFiveInTheLast) {
    storeProgress(233);
    open("LevelSelect");
    ASSERT_EQ(small()->childCount(), 53u);
    for (size_t i = 0; i < 53; ++i) {
        // Twelve buttons to a row: i = 52 gives row 4 and column 4, which is x = 70 + 440 = 510
        // and y = 605 - 440 = 165.
        int row = static_cast<int>(i) / 12, col = static_cast<int>(i) % 12;
        Object* b = small()->child(i);
        EXPECT_EQ(b->name, "level_" + std::to_string(181 + i));
        EXPECT_EQ(b->transform().localPosition(),
                  (Vec3{70.0f + 110.0f * col, 605.0f - 110.0f * row, 0}))
            << b->name;
    }
    EXPECT_EQ(small()->child(52)->transform().localPosition(),
              (Vec3{70 + 110 * 4, 605 - 110 * 4, 0}));
    // Every finished level can be chosen: the last one plays level index 232.
    hand.tap(screenOf(*button(233)));
    frame();
    EXPECT_EQ(scenes::activeName(), "DiffGame");
    EXPECT_EQ(Settings::current_level, 232);
}

TEST_F(LevelSelect, OpenLevelsPlayLockedOnesDoNothing) {
    struct Case {
        int progress;
        int shown;  // the button tapped (on the page that opens)
        bool plays;
    } cases[] = {{0, 1, true}, {0, 2, false}, {59, 60, true}, {59, 12, true}, {60, 62, false}};
    for (auto& c : cases) {
        SCOPED_TRACE("progress " + std::to_string(c.progress) + ", level " +
                     std::to_string(c.shown));
        storeProgress(c.progress);
        // -1 is no level index, so it shows whether a tap on a locked button left the setting
        // alone.
        Settings::current_level = -1;
        open("LevelSelect");
        // Taken before the tap, because earlier cases may have added clicks to the same count.
        size_t clicks = count("sound diff_click");
        hand.tap(screenOf(*button(c.shown)));
        frames(2);
        EXPECT_EQ(scenes::activeName(), c.plays ? "DiffGame" : "LevelSelect");
        // The setting holds the index from 0: button 60 stores 59.
        EXPECT_EQ(Settings::current_level, c.plays ? c.shown - 1 : -1);
        EXPECT_EQ(count("sound diff_click"), clicks + (c.plays ? 1 : 0));
    }
}

TEST_F(LevelSelect, ALockedPageShowsTheLockedDialogAndKeepsTheOverview) {
    // Levels 1 to 60 are done and 61 is current, so pages 0 and 1 are open and page 2 is still
    // locked.
    storeProgress(60);
    open("LevelSelect");
    hand.tap(screenOf(*find("Canvas/select/back")));  // to the overview
    frame();
    EXPECT_TRUE(big()->activeSelf());
    EXPECT_FALSE(small()->activeSelf());
    EXPECT_TRUE(Settings::showBigLevel);
    hand.tap(screenOf(*big()->find("BigLevel2")));
    Object* dialog = find("Canvas/select/dialog");
    // No frame is stepped after the tap: the dialog must be up as soon as the tap returns.
    EXPECT_TRUE(dialog->activeSelf());
    EXPECT_TRUE(big()->activeSelf());
    frames(20);
    hand.tap(screenOf(*dialog->find("bg/close")));
    frames(20);
    EXPECT_FALSE(dialog->activeSelf());
    // An open page shows its buttons.
    hand.tap(screenOf(*big()->find("BigLevel0")));
    frame();
    EXPECT_TRUE(small()->activeSelf());
    // The tapped page decides here, not the progress, which would have opened page 1.
    EXPECT_EQ(small()->childCount(), 60u);
    EXPECT_FALSE(Settings::showBigLevel);
}

TEST_F(LevelSelect, BackGoesFromAPageToTheOverviewAndFromThereToTheFoodChooserWithTheBannerOnTop) {
    open("LevelSelect");
    EXPECT_EQ(host().calls().size() > 0, true);
    EXPECT_GE(host().count("showBanner"), 1u);
    // One button serves both views: the first tap leaves the page, the second leaves the scene.
    Object* back = find("Canvas/select/back");
    hand.tap(screenOf(*back));
    frame();
    EXPECT_EQ(scenes::activeName(), "LevelSelect");
    EXPECT_TRUE(big()->activeSelf());
    EXPECT_EQ(small()->childCount(), 0u) << "the page's buttons are gone";
    // Empties the call list, so that calls()[0] below is the first call made after the second tap.
    host().clear();
    hand.tap(screenOf(*back));
    frame();
    EXPECT_EQ(scenes::activeName(), "ChooseFoodType");
    ASSERT_GE(host().calls().size(), 1u);
    // The banner setting must reach the host ahead of any other call on the way to the chooser,
    // hence a check on the first call and not a count.
    EXPECT_EQ(host().calls()[0].method, "setBannerBottom");
    EXPECT_EQ(host().calls()[0].args, (std::vector<host::Value>{false}));
    // Coming back shows the view it was left in.
    open("LevelSelect");
    EXPECT_TRUE(big()->activeSelf());
    EXPECT_FALSE(small()->activeSelf());
    // The back key does nothing on this screen.
    input::pushKey(input::Key::Escape);
    frames(2);
    EXPECT_EQ(scenes::activeName(), "LevelSelect");
}

TEST_F(LevelSelect, TheEntryButtonShowsOnlyWhenAdsAreEnabled) {
    for (bool ads : {false, true}) {
        // The answer must be in place before the chooser opens; the list is cleared so that the
        // count below covers one opening.
        host().answer("isAdOpen", ads);
        host().clear();
        open("ChooseFoodType");
        frame();
        EXPECT_EQ(find("Canvas/btn_diff")->activeSelf(), ads);
        EXPECT_EQ(host().count(ads ? "showBanner" : "hideBanner"), 1u);
    }
    // The loop ends with ads enabled, so the button is there to be tapped. With the two values
    // swapped it would be hidden.
    hand.tap(screenOf(*find("Canvas/btn_diff")));
    frames(2);
    EXPECT_EQ(scenes::activeName(), "LevelSelect");
}

class BrokenLevelData : public LevelSelect {
  protected:
    // breakAt counts from 0: the fourth element gets the bare number 4 as its "lvl", and the
    // reader keeps levels 1 to 3.
    BrokenLevelData() : LevelSelect(Options{.data = testing_support::fixtureData(233, 3)}) {}
};

TEST_F(BrokenLevelData, ALevelWithoutDataKeepsTheChildOnTheLevelSelectWithOneLogLine) {
    log::Capture logs;
    // Progress 5 leaves buttons 1 to 6 unlocked, so the taps on 4 and 6 get past the lock and are
    // turned away for the missing data.
    storeProgress(5);
    open("LevelSelect");
    EXPECT_EQ(logs.count("level data: level[3].lvl: not a string (3 levels read)"), 1u);
    ASSERT_TRUE(Settings::allLevel);
    EXPECT_EQ(Settings::allLevel->size(), 3u);
    // 4 is the faulty element itself, 6 a well-formed one behind it that the reader never reached.
    for (int shown : {4, 6}) {
        hand.tap(screenOf(*button(shown)));
        frames(2);
        EXPECT_EQ(scenes::activeName(), "LevelSelect");
        EXPECT_EQ(logs.count("level " + std::to_string(shown) +
                             " has no level data; staying on the level select"),
                  1u);
    }
    // The last level before the fault still plays.
    hand.tap(screenOf(*button(3)));
    frames(2);
    EXPECT_EQ(scenes::activeName(), "DiffGame");
    EXPECT_TRUE(game()->ready());
    EXPECT_EQ(logs.count("level data:"), 1u) << "the table is read once a run";
}

}  // namespace
