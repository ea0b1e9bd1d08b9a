/*
 * Checks the game's small static helpers: the hit test, the shuffle, the dialog animation and the
 * level save. The first two are plain tests without an engine, while the others use the engine
 * fixture, stepping frames or opening the key store on a folder of their own.
 */
#include <gtest/gtest.h>

#include "engine/core/object.hpp"
#include "engine/store/key_store.hpp"
#include "engine_fixture.hpp"
#include "shell/my_utils.hpp"
#include "shell/settings.hpp"

using namespace eng;
using game::MyUtils;

namespace {

TEST(MyUtils, PointInCentreBasedRectIncludesLowerEdgesOnly) {
    // With its centre at 0 and a size of 10 the rect covers -5 up to, but not including, 5 on each
    // axis.
    Rect r{0, 0, 10, 10};
    struct Case {
        int x, y;
        bool in;
    } cases[] = {{-5, -5, true}, {0, 0, true}, {4, 4, true}, {5, 0, false}, {0, 5, false}, {-6, 0, false}};
    for (auto& c : cases) EXPECT_EQ(MyUtils::isPointInRect(r, c.x, c.y), c.in) << c.x << "," << c.y;
}

TEST(MyUtils, ShuffleOfTwoSwapsAboutHalfTheTimeAndKeepsEveryElement) {
    MyUtils::seed(7);
    int swapped = 0;
    for (int i = 0; i < 2000; ++i) {
        std::vector<int> v{1, 2};
        MyUtils::Shuffle(v);
        if (v[0] == 2) ++swapped;
    }
    // A fair swap over 2000 rounds has a standard deviation of about 22, so 120 leaves more than
    // five of them on either side.
    EXPECT_NEAR(swapped, 1000, 120);
    std::vector<int> many{1, 2, 3, 4, 5, 6, 7, 8};
    MyUtils::Shuffle(many);
    std::sort(many.begin(), many.end());
    EXPECT_EQ(many, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8}));
    // Nothing is expected of the empty list but that the call returns.
    std::vector<int> none;
    MyUtils::Shuffle(none);
}

class MyUtilsDialog : public testing_support::EngineTest {};

TEST_F(MyUtilsDialog, ClosingRightAfterShowingEndsAtZeroAndInactive) {
    Object* dialog = Object::create("dialog");
    Object* bg = Object::create("bg", dialog);
    dialog->setActive(false);
    MyUtils::showDialog(*dialog);
    EXPECT_TRUE(dialog->activeSelf());
    MyUtils::closeDialog(*dialog);
    // The close begins while the show has hardly started, so a show that kept running would leave
    // bg scaled up.
    frames(40);
    EXPECT_NEAR(bg->transform().localScale().x, 0, 1e-4);
    EXPECT_FALSE(dialog->activeSelf());

    MyUtils::showDialog(*dialog);
    frames(30);
    EXPECT_NEAR(bg->transform().localScale().x, 1, 1e-4);
    EXPECT_NEAR(bg->transform().localScale().z, 0, 1e-6);
}

TEST_F(MyUtilsDialog, SaveLevelWritesThroughAtOnce) {
    auto dir = testing_support::makeTempDir("level");
    keyStore().open(dir);
    game::Settings::saveLevel(12);
    // A second store on the same folder knows only what is on disk.
    KeyStore fresh;
    fresh.open(dir);  // what a restart after a crash would read
    EXPECT_EQ(fresh.getInt("current_level", 0), 12);
    EXPECT_EQ(game::Settings::getCurrentLevel(), 12);
    std::filesystem::remove_all(dir);
}

}  // namespace
