// The menu ("Main") loaded from its real scene file with the survivors and a host that stays
// open, played like a child: the back key, the settings group, the switches.
#include <gtest/gtest.h>

#include <string>

#include "cooking/scene_fixture.hpp"
#include "engine/core/scenes.hpp"
#include "engine/core/world.hpp"
#include "engine/store/key_store.hpp"
#include "engine/ui/input.hpp"

using namespace eng;

namespace {

// Both tests judge the menu by the fixture's trace, a list of text lines, so they compare how many
// matching lines there are before and after an action.
class MenuScene : public testing_support::CookingSceneTest {
  protected:
    MenuScene() : CookingSceneTest({.name = "Main", .dataTag = "menu-data"}) {}

    size_t hostCalls() const {
        size_t n = 0;
        // A search from the back that may begin only at position 0 matches only the start of the
        // text, so a line with "host " further in is not counted.
        for (auto& l : trace) n += l.text.rfind("host ", 0) == 0;
        return n;
    }
    Object* find(const char* path) const { return world::findPath(path); }
};

TEST_F(MenuScene, TheBackKeyOnlyTellsTheHostWhetherTheSettingsAreFoldedOrNot) {
    frames(5);
    ASSERT_EQ(count("scene Main"), 1u);
    ASSERT_EQ(count("loop bgm"), 1u);
    Object* gear = find("Canvas/btn_settings");
    ASSERT_TRUE(gear);
    // Folded must come first: the tap unfolds the group and nothing in the loop folds it again.
    for (bool unfolded : {false, true}) {
        SCOPED_TRACE(unfolded ? "settings unfolded" : "settings folded");
        if (unfolded) {
            hand.tap(screenOf(*gear));
            frames(30);
        }
        // Taken after the tap, so whatever the tap caused is left out. One more host call in total
        // and one more "host esc" mean that the key made that single call and no other.
        size_t calls = hostCalls(), escs = count("host esc");
        input::pushKey(input::Key::Escape);
        frames(5);
        EXPECT_EQ(count("host esc"), escs + 1);
        EXPECT_EQ(hostCalls(), calls + 1) << "no banner or init calls again";
        EXPECT_EQ(count("scene Main"), 1u) << "the menu is not loaded again";
        EXPECT_EQ(count("loop bgm"), 1u) << "the music does not start over";
        EXPECT_EQ(count("stop bgm"), 0u);
        EXPECT_EQ(scenes::activeName(), "Main");
    }
}

}  // namespace

namespace {

TEST_F(MenuScene, TheMusicSwitchStopsAndStartsTheMusicAtTheTap) {
    frames(5);
    ASSERT_TRUE(musicPlaying());
    hand.tap(screenOf(*find("Canvas/btn_settings")));
    frames(30);
    Object* music = find("Canvas/settings_group/btn_music");
    ASSERT_TRUE(music);
    struct Step {
        bool on;
        const char* then;  // where the child goes next
    } steps[] = {{false, "ChooseFoodType"}, {true, "ChooseFoodType"}};
    // The switch starts on, so the first tap stores 0 and the second stores 1. The fallback of -1
    // would show up a key that was never written.
    for (auto& s : steps) {
        SCOPED_TRACE(s.on ? "switched on" : "switched off");
        hand.tap(screenOf(*music));
        frame();
        EXPECT_EQ(keyStore().getInt("bgmKey", -1), s.on ? 1 : 0);
        EXPECT_EQ(musicPlaying(), s.on) << "at the tap";
        ASSERT_TRUE(scenes::activateNow(s.then));
        frames(3);
        EXPECT_EQ(musicPlaying(), s.on) << "in " << s.then;
        ASSERT_TRUE(scenes::activateNow("Main"));
        frames(3);
        EXPECT_EQ(musicPlaying(), s.on) << "back in the menu";
        // The menu has been loaded anew, so its group must be unfolded and the switch looked up
        // again; the pointer from before belongs to the scene that was left.
        hand.tap(screenOf(*find("Canvas/btn_settings")));
        frames(30);
        music = find("Canvas/settings_group/btn_music");
    }
}

}  // namespace
