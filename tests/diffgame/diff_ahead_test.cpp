// The difference game's screens show what their code sets (the level numbers of the grid, a
// level's composed pictures and number), which their files cannot tell: the code says it ahead,
// so the switches between them and a page turn of the grid make nothing on their frame.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <thread>

#include "diffgame/diff_game.hpp"
#include "diffgame/level_select.hpp"
#include "engine/audio/audio.hpp"
#include "engine/core/object.hpp"
#include "engine/core/random.hpp"
#include "engine/core/scene_loader.hpp"
#include "engine/core/scenes.hpp"
#include "engine/core/world.hpp"
#include "engine/host/host.hpp"
#include "engine/render/render_fixture.hpp"
#include "cooking/scene_fixture.hpp"
#include "engine/render/sprites.hpp"
#include "engine/store/key_store.hpp"
#include "engine/ui/event_system.hpp"
#include "engine/ui/input.hpp"
#include "engine/ui/ui.hpp"
#include "shell/settings.hpp"

namespace {

using namespace eng;

class DiffAheadTest : public testing_support::RenderTest {
  protected:
    void SetUp() override {
        RenderTest::SetUp();
        res::setRoots({SS_ASSETS_DIR, assets});
        ASSERT_TRUE(scenes::loadBuildList());
        data_ = testing_support::makeTempDir("diff-ahead");
        keyStore().open(data_);
        audio::open(true);
        host::setCurrent(std::make_shared<host::ScriptedHost>());
        game::resetDiffRunState();
        input::reset();
        ui::resetEvents();
        engine::addSystem(&events_);
        ASSERT_TRUE(instantiatePrefab("prefabs/AudioManager"));
        ASSERT_TRUE(instantiatePrefab("prefabs/AdManager"));
    }
    void TearDown() override {
        renderer().holdPictureWorker(false);
        engine::removeSystem(&events_);
        RenderTest::TearDown();
        game::resetDiffRunState();
        host::setCurrent(nullptr);
        std::error_code ec;
        std::filesystem::remove_all(data_, ec);
    }
    void drawnFrame() {
        renderer().requestFrame();
        frame();
    }
    // Frames until the worker made everything asked for (the test's own bound, not a timing
    // claim), then a second of play, as a child takes to choose.
    void settle() {
        frame();
        testing_support::waitUntil([&] { return renderer().picturesInFlight() == 0; }, [&] {
            frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        });
        ASSERT_EQ(renderer().picturesInFlight(), 0);
        for (int i = 0; i < 60; ++i) drawnFrame();
        ASSERT_EQ(renderer().picturesInFlight(), 0);
    }
    static void click(const std::string& name) {
        Object* o = world::find(name);
        ASSERT_TRUE(o) << name;
        o->getComponent<Button>()->click();
    }
    // The frame that shows the switch to `scene` (or the page turn): nothing made on it, and
    // at least `ready` textures taken ready-made.
    void expectNothingMade(const std::string& scene, const char* what, int ready) {
        SCOPED_TRACE(what);
        drawnFrame();
        ASSERT_EQ(scenes::activeName(), scene);
        const render::FrameStats st = renderer().stats();
        EXPECT_EQ(st.rasterised, 0);
        EXPECT_EQ(st.texts, 0);
        EXPECT_GE(st.madeAhead + st.textsAhead, ready);
    }
    std::filesystem::path data_;
    ui::EventSystem events_;
};

TEST_F(DiffAheadTest, LevelPicturesAndNumbersAreReadyAtEverySwitchAndPageTurn) {
    keyStore().setInt("current_level", 61);  // the second page: the first one finished
    ASSERT_TRUE(scenes::activateNow("ChooseFoodType"));
    drawnFrame();
    settle();
    scenes::load("LevelSelect");
    expectNothingMade("LevelSelect", "the level select, from the chooser", 60 * 2);
    settle();

    game::LevelSelectScript* select = world::findPath("Canvas/select")->getComponent<game::LevelSelectScript>();
    ASSERT_TRUE(select);
    select->back();  // the overview of the pages
    drawnFrame();
    settle();
    select->onBigLevelClick(0);  // levels 1 to 60: every number new
    expectNothingMade("LevelSelect", "a page turn", 60 * 2);
    select->back();
    drawnFrame();
    select->onBigLevelClick(1);
    drawnFrame();
    settle();

    click("level_62");  // the newest level, spinning
    // Its two pictures, their nine patches, its number (outlined).
    expectNothingMade("DiffGame", "the newest level's game screen", 1 + 9 + 2);
    game::DiffGameScript* g = world::findPath("Canvas/game")->getComponent<game::DiffGameScript>();
    ASSERT_TRUE(g && g->ready());
    EXPECT_EQ(g->level, 61);
    // Long enough a level for the level select's textures to be freed meanwhile.
    for (int i = 0; i < 900; ++i) drawnFrame();

    scenes::load("LevelSelect");  // what the back button ends in
    expectNothingMade("LevelSelect", "back to the level select", 0);  // kept, being wanted ahead
}

// An older level, not the one said ahead: pressing its button says it, so while the finger is
// down its game screen is made, and the release opens it with nothing left to make.
TEST_F(DiffAheadTest, PressingALevelMakesItsScreenBeforeTheRelease) {
    keyStore().setInt("current_level", 20);
    ASSERT_TRUE(scenes::activateNow("LevelSelect"));
    drawnFrame();
    settle();
    Object* button = world::find("level_5");
    ASSERT_TRUE(button);
    testing_support::Hand hand([this] { drawnFrame(); });
    hand.press(ui::screenCentre(*button));
    settle();  // the finger stays down meanwhile
    hand.release();
    ASSERT_EQ(scenes::activeName(), "LevelSelect");  // the click loads it on the next frame
    expectNothingMade("DiffGame", "level 5, pressed and released", 1 + 9 + 2);
    game::DiffGameScript* g = world::findPath("Canvas/game")->getComponent<game::DiffGameScript>();
    ASSERT_TRUE(g);
    EXPECT_EQ(g->level, 4);
}

// A composed level picture made on the worker is the one the draw makes: the whole game
// screen, cold and ahead, is the same picture.
TEST_F(DiffAheadTest, AGameScreenMadeAheadIsThePictureMadeOnTheDraw) {
    std::vector<std::uint8_t> shots[2];
    for (int ahead = 0; ahead < 2; ++ahead) {
        SCOPED_TRACE(ahead ? "ahead" : "cold");
        engine::reset();
        renderer().clearCaches();
        render::clearLayerCache();
        game::resetDiffRunState();
        ASSERT_TRUE(instantiatePrefab("prefabs/AudioManager"));
        ASSERT_TRUE(instantiatePrefab("prefabs/AdManager"));
        ASSERT_TRUE(scenes::activateNow("LevelSelect"));
        drawnFrame();
        settle();
        if (!ahead) {
            renderer().holdPictureWorker(true);
            renderer().clearCaches();
            render::clearLayerCache();
        }
        // The same nine of the level's differences both times.
        eng::random::seed(3);
        eng::random::seedShuffle(3);
        click("level_1");
        drawnFrame();
        ASSERT_EQ(scenes::activeName(), "DiffGame");
        EXPECT_EQ(renderer().stats().rasterised == 0, ahead == 1);
        int w = 0, h = 0;
        ASSERT_TRUE(renderer().readPixels(shots[ahead], w, h));
        renderer().holdPictureWorker(false);
    }
    EXPECT_TRUE(shots[0] == shots[1]);
}

}  // namespace
