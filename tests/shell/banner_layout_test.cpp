// The host's banner strip lies over the top of the screen (at the bottom in the level select
// and the difference game): every scene keeps that strip free of buttons at every screen shape.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cooking/scene_fixture.hpp"
#include "engine/core/scenes.hpp"
#include "engine/core/world.hpp"
#include "engine/ui/screen.hpp"
#include "engine/ui/ui.hpp"

using namespace eng;

namespace {

constexpr float kBannerUnits = 60;  // canvas units kept free for the banner

class BannerLayout : public testing_support::CookingSceneTest {
  protected:
    BannerLayout() : CookingSceneTest({.name = "Main", .dataTag = "banner-data"}) {}

    // Every object with a Button under the scene's roots, shown (the next buttons appear later
    // in play, the fold-out buttons unfold).
    static void collectButtons(Object& o, std::vector<Object*>& out) {
        if (o.getComponent<Button>()) out.push_back(&o);
        for (size_t i = 0; i < o.childCount(); ++i) collectButtons(*o.child(i), out);
    }
};

TEST_F(BannerLayout, NoButtonMeetsTheBannerStripInAnySceneAtAnyScreenShape) {
    struct Shape {
        int w, h;
    } shapes[] = {{1280, 720}, {1024, 768}, {2340, 1080}, {1280, 800}, {960, 540}};
    std::vector<std::string> names = scenes::buildList();
    for (const std::string& name : names) {
        if (name == "Loading" || name == "Demo") continue;  // before the menu shows the banner
        bool bottom = name == "LevelSelect" || name == "DiffGame";
        for (auto& s : shapes) {
            SCOPED_TRACE(name + " at " + std::to_string(s.w) + " x " + std::to_string(s.h));
            screen::setSize(s.w, s.h);
            ASSERT_TRUE(scenes::activateNow(name));
            frame();
            std::vector<Object*> buttons;
            for (auto& root : world::activeScene().roots) collectButtons(*root, buttons);
            for (Object* b : buttons)
                for (Object* o = b; o; o = o->parent()) o->setActive(true);
            frames(40);  // unfolded groups and pulses at rest
            Object* canvas = world::findPath("Canvas");
            ASSERT_TRUE(canvas && canvas->getComponent<Canvas>());
            float strip = kBannerUnits * canvas->getComponent<Canvas>()->scaleFactor();
            Rect banner = bottom ? Rect{0, 0, static_cast<float>(s.w), strip}
                                 : Rect{0, s.h - strip, static_cast<float>(s.w), strip};
            for (Object* b : buttons) {
                if (!b->activeInHierarchy()) continue;
                Rect r = testing_support::screenRect(*b);
                EXPECT_FALSE(testing_support::overlap(r, banner))
                    << b->path() << " at (" << r.x << ", " << r.y << ") " << r.width << " x " << r.height;
            }
        }
    }
    screen::setSize(1280, 720);
}

}  // namespace
