// The generated levels in the real game screen: the small patches of later levels are found at
// their very corners (the hit rectangles are the patches' own sizes, edges included), a tap just
// beside one costs a heart, and the last level is won from the level select's last page.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "diffgame/diff_fixture.hpp"
#include "diffgame/lvl_data.hpp"
#include "engine/core/log.hpp"

using namespace eng;
using game::Settings;

namespace {

class GeneratedLevels : public testing_support::DiffSceneTest {
  protected:
    GeneratedLevels() : DiffSceneTest(Options{.realLevels = true}) {}

    struct Box {
        float x0, y0, x1, y1;  // picture units from its centre, y up
    };
    static Box boxOf(const std::string& name) {
        auto c = game::patchCentre(name);
        Sprite s = Sprite::load("Sprite/diff/target/" + name);
        float cx = c->x - 285.0f, cy = 320.0f - c->y;
        return {cx - s.width() / 2, cy - s.height() / 2, cx + s.width() / 2, cy + s.height() / 2};
    }
    Object& picture(bool right) const { return *find(right ? "Canvas/game/rightImage" : "Canvas/game/leftImage"); }
    // The patch difference i shows.
    std::string shown(int i) const {
        Object* d = picture(true).find("diff_" + std::to_string(i));
        return d->getComponent<Image>()->sprite.name().substr(std::string("Sprite/diff/target/").size());
    }
    bool inAnyPatch(float x, float y) const {
        for (const auto& n : (*Settings::allLevel)[static_cast<size_t>(game()->level)].filenames) {
            Box b = boxOf(n);
            if (x >= b.x0 - 1 && x <= b.x1 + 1 && y >= b.y0 - 1 && y <= b.y1 + 1) return true;
        }
        return false;
    }

    // Each difference tapped a unit inside one of its corners, corners and pictures taking
    // turns; one tap just beside a patch (where no other patch is) on the way.
    void findEveryDifferenceAtItsCorners() {
        bool missed = false;
        for (int i = 0; i < 9; ++i) {
            Box b = boxOf(shown(i));
            if (!missed && !inAnyPatch(b.x0 - 3, b.y0 + 5)) {
                hand.tap(onPicture(picture(false), b.x0 - 3, b.y0 + 5));
                EXPECT_EQ(game()->heartNum, 2) << "beside " << shown(i);
                missed = true;
            }
            float x = i % 2 ? b.x1 - 2 : b.x0 + 1, y = i % 4 < 2 ? b.y0 + 1 : b.y1 - 2;
            hand.tap(onPicture(picture(i % 3 == 0), x, y));
            EXPECT_EQ(game()->progress, i + 1) << shown(i) << " at its corner " << x << ", " << y;
            frames(10);
        }
        EXPECT_TRUE(missed) << "no free place beside a patch";
    }
};

TEST_F(GeneratedLevels, TheFirstLevelWithSmallPatchesIsWonAtTheirCorners) {
    storeProgress(60);
    log::Capture logs;
    play(60);
    for (int i = 0; i < 9; ++i) {
        Box b = boxOf(shown(i));
        EXPECT_GE(b.x1 - b.x0, 40.0f);
        EXPECT_GE(b.y1 - b.y0, 40.0f);
    }
    ASSERT_NO_FATAL_FAILURE(findEveryDifferenceAtItsCorners());
    ASSERT_TRUE(until([&] { return showing("success_dialog"); }, 60));
    EXPECT_EQ(storedProgress(), 61);
    EXPECT_EQ(count("sound diff_right"), 9u);
    for (const auto& l : logs.lines())
        EXPECT_TRUE(l.find("sprite") == std::string::npos && l.find("resource") == std::string::npos) << l;
}

TEST_F(GeneratedLevels, TheLastLevelIsChosenOnTheLastPageAndWonThere) {
    storeProgress(232);
    open("LevelSelect");
    frames(20);
    Object* button = find("Canvas/select/small/level_233");
    ASSERT_TRUE(button) << "the last page opens with the last level";
    hand.tap(screenOf(*button));
    ASSERT_TRUE(until([&] { return scenes::activeName() == "DiffGame"; }, 5));
    frame();
    ASSERT_TRUE(game() && game()->ready());
    EXPECT_EQ(game()->level, 232);
    ASSERT_NO_FATAL_FAILURE(findEveryDifferenceAtItsCorners());
    ASSERT_TRUE(until([&] { return showing("success_dialog"); }, 60));
    EXPECT_EQ(storedProgress(), 233);
}

}  // namespace
