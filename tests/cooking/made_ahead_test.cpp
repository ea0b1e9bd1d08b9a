// Cooking scenes played through by a child's hand with every frame drawn: after a scene's first
// frame, every picture a frame shows was made ahead on the picture worker, none rasterised by the
// frame itself. Pieces popping in from nothing, a stack shown again after its picture went unused,
// dashes rippling bigger, a bun swapped to its sliced picture, a sausage shrunk into the pan, the
// oil spreading, the menu's music switch swapped while pressed, the host's video card. The worker is given its time between frames, so what is checked is that each
// picture was asked for before the frame that needs it, whatever the machine's speed.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "cooking/fries/fries_2_fixture.hpp"
#include "cooking/hotdog/hotdog_1_fixture.hpp"
#include "cooking/hotdog/hotdog_2_fixture.hpp"
#include "ads/ad_manager.hpp"
#include "engine/core/world.hpp"
#include "engine/host/desktop_host.hpp"
#include "engine/render/platform.hpp"
#include "engine/store/key_store.hpp"
#include "engine/render/render_fixture.hpp"
#include "engine/render/renderer.hpp"
#include "engine/time/clock.hpp"

using namespace eng;

namespace {

// Draws every frame. Once armed, notes each frame that rasterised a sprite itself; after each
// frame waits (bounded) until the worker has made what was asked.
class EveryFrameDrawn : public System {
  public:
    explicit EveryFrameDrawn(render::Renderer& r) : r_(r) { r_.requestFrame(); }
    void render() override {
        if (r_.framesDrawn() != drawn_) {
            drawn_ = r_.framesDrawn();
            const int n = r_.stats().rasterised;
            if (armed && n > 0) misses.push_back(std::to_string(n) + " at " + std::to_string(Time::time()) + " s");
        }
        testing_support::waitUntil([&] { return r_.picturesBeingMade() == 0; },
                                   [] { std::this_thread::sleep_for(std::chrono::milliseconds(1)); });
        r_.requestFrame();
    }
    bool armed = false;
    std::vector<std::string> misses;

  private:
    render::Renderer& r_;
    std::uint64_t drawn_ = 0;
};

// A scene fixture with its own OpenGL renderer and the watcher.
template <class Scene>
class DrawnAhead : public Scene, public testing_support::OwnRenderer {
  protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(openOwn(false));
        if (this->IsSkipped()) return;
        ASSERT_NO_FATAL_FAILURE(Scene::SetUp());
        engine::addSystem(renderer.get());
        watch_ = std::make_unique<EveryFrameDrawn>(*renderer);
        engine::addSystem(watch_.get());
        // The first frame draws what it needs itself; then the scene's file is read and its
        // pictures made, while it idles.
        this->frame();
        testing_support::waitUntil([&] { return renderer->picturesInFlight() == 0; }, [&] { this->frame(); });
        ASSERT_EQ(renderer->picturesInFlight(), 0);
        this->frame();
        watch_->armed = true;
    }
    void TearDown() override {
        if (watch_) engine::removeSystem(watch_.get());
        dropOwn();
        Scene::TearDown();
        platform.close();
    }
    void expectNothingRasterised() {
        EXPECT_TRUE(watch_->misses.empty()) << "frames that rasterised sprites themselves: "
                                            << ::testing::PrintToString(watch_->misses);
    }
    std::unique_ptr<EveryFrameDrawn> watch_;
};

class MenuScene : public testing_support::CookingSceneTest {
  protected:
    MenuScene() : CookingSceneTest({.name = "Main", .dataTag = "menu-ahead-data"}) {}
    // A child's tap: held long enough for the button to shrink all the way.
    void pressAndLetGo(const char* path) {
        Object* o = world::findPath(path);
        ASSERT_TRUE(o) << path;
        hand.press(screenOf(*o));
        frames(8);
        hand.release();
    }
};

using CutDrawnAhead = DrawnAhead<fries2::CutScene>;
using MenuDrawnAhead = DrawnAhead<MenuScene>;
using SliceDrawnAhead = DrawnAhead<hotdog1::SliceScene>;
using PanDrawnAhead = DrawnAhead<hotdog2::PanScene>;

TEST_F(CutDrawnAhead, PotatoesCutAndPlatedDrawOnlyPicturesMadeAhead) {
    // The second stack shows long after the first one's picture went unused.
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE("potato " + std::to_string(i));
        ASSERT_NO_FATAL_FAILURE(cutPotato(i));
        frames(i == 0 ? 900 : 60);
    }
    expectNothingRasterised();
}

TEST_F(CutDrawnAhead, APotatoDroppedShortThenOnTheBoardDrawsOnlyPicturesMadeAhead) {
    // Clumsy: let go half way, taken again and dropped on the board in one fast swipe.
    hand.press(screenOf(*potato[0]->object().child(1)));
    hand.moveTo((screenOf(*potato[0]->object().child(1)) + screenOf(*board)) * 0.5f, 6);
    hand.release();
    frames(60);
    hand.press(screenOf(*potato[0]->object().child(1)));
    hand.moveTo(screenOf(*board), 3);
    hand.release();
    ASSERT_EQ(potato[0]->state(), fries2::CutPotato::inBoard);
    frames(120);
    expectNothingRasterised();
}

TEST_F(SliceDrawnAhead, ThreeBunsSlicedDrawOnlyPicturesMadeAhead) {
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE("bun " + std::to_string(i));
        ASSERT_NO_FATAL_FAILURE(slice(i));
        frames(40);  // the sliced bun flies home; the next one waits on the shelf
    }
    ASSERT_TRUE(until([&] { return next->activeInHierarchy(); }, 600));
    expectNothingRasterised();
}

TEST_F(PanDrawnAhead, OilPouredAndThreeSausagesFriedDrawOnlyPicturesMadeAhead) {
    ASSERT_NO_FATAL_FAILURE(readyTheTongs());
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE("sausage " + std::to_string(i));
        carry(i);
        ASSERT_TRUE(until([&] { return sausage[i]->inPan(); }, 200));
    }
    // The cooked look fades in over them while they fry.
    frames(900);
    expectNothingRasterised();
}

TEST_F(MenuDrawnAhead, TheMusicSwitchedOffAndOnAgainDrawsOnlyPicturesMadeAhead) {
    // The click swaps the switch's picture while the button is still pressed small.
    ASSERT_NO_FATAL_FAILURE(pressAndLetGo("Canvas/btn_settings"));
    frames(40);
    for (int key : {0, 1}) {
        SCOPED_TRACE(key ? "on again" : "off");
        ASSERT_NO_FATAL_FAILURE(pressAndLetGo("Canvas/settings_group/btn_music"));
        frames(40);
        EXPECT_EQ(keyStore().getInt("bgmKey", -1), key);
    }
    expectNothingRasterised();
}

TEST_F(MenuDrawnAhead, TheHostsVideoCardDrawsOnlyPicturesMadeAhead) {
    auto desktop = std::make_shared<host::DesktopHost>(host::DesktopConfig{});
    host::setCurrent(desktop);
    auto* ads = game::AdManager::instance;
    ASSERT_TRUE(ads);
    // The game asks whether ads are on before it offers a video; the child takes the offer later.
    ASSERT_TRUE(ads->isAdOpen());
    frames(30);
    ASSERT_TRUE(ads->showRewardedAd("hint", [] {}));
    frames(60);
    EXPECT_TRUE(desktop->videoShowing());
    expectNothingRasterised();
}

}  // namespace
