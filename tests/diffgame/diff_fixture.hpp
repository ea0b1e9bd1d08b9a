#pragma once
// The difference game's two screens loaded from their real scene files, with the survivors a
// child would have come through the menu with, the host of a test (scripted, or the desktop
// host's simulated videos), every trace line recorded and a hand on the mouse pointer. The
// stand-in levels of level_fixture.hpp are searched before the real assets unless a test asks
// for the real ones.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ads/ad_manager.hpp"
#include "cooking/scene_fixture.hpp"
#include "diffgame/diff_game.hpp"
#include "diffgame/level_fixture.hpp"
#include "diffgame/level_select.hpp"
#include "diffgame/lvl_data.hpp"
#include "engine/audio/audio.hpp"
#include "engine/core/object.hpp"
#include "engine/core/random.hpp"
#include "engine/core/scene_loader.hpp"
#include "engine/core/scenes.hpp"
#include "engine/core/world.hpp"
#include "engine/host/desktop_host.hpp"
#include "engine/host/host.hpp"
#include "engine/store/key_store.hpp"
#include "engine/tween/tween.hpp"
#include "engine/ui/event_system.hpp"
#include "engine/ui/input.hpp"
#include "engine/ui/screen.hpp"
#include "engine/ui/ui.hpp"
#include "engine_fixture.hpp"
#include "shell/audio_manager.hpp"
#include "shell/settings.hpp"

namespace testing_support {

class DiffSceneTest : public EngineTest {
  protected:
    struct Options {
        bool realLevels = false;   // the generated levels instead of the stand-ins
        bool desktopHost = false;  // simulated videos through the desktop host
        std::string data = fixtureData();
        uint64_t seed = 7;
    };
    DiffSceneTest() = default;
    explicit DiffSceneTest(Options o) : options_(std::move(o)) {}

    void SetUp() override {
        EngineTest::SetUp();
        if (options_.realLevels) {
            eng::res::setRoots({SS_ASSETS_DIR, generatedDir(), assets});
        } else {
            writeFixtureLevels(assets, options_.data);
            eng::res::setRoots({assets, SS_ASSETS_DIR, generatedDir()});
        }
        ASSERT_TRUE(eng::scenes::loadBuildList());
        data_ = makeTempDir("diff-data");
        eng::keyStore().open(data_);
        eng::screen::setSize(1280, 720);
        eng::input::reset();
        eng::ui::resetEvents();
        eng::random::seed(options_.seed);
        eng::random::seedShuffle(options_.seed);
        game::resetDiffRunState();
        eng::audio::open(true);
        if (options_.desktopHost) {
            desktop_ = std::make_shared<eng::host::DesktopHost>(eng::host::DesktopConfig{});
            eng::host::setCurrent(desktop_);
        } else {
            scripted_ = std::make_shared<eng::host::ScriptedHost>();
            scripted_->answer("isAdOpen", true);
            scripted_->answer("isVideoReady", true);
            scripted_->answer("isDebug", false);
            eng::host::setCurrent(scripted_);
        }
        eng::engine::addSystem(&pump_);
        eng::engine::addSystem(&events_);
        eng::engine::addSystem(&audioSystem_);
        sink_ =
            eng::trace::addSink([this](double, const std::string& kind, const std::string& text) {
                trace.push_back(kind + " " + text);
            });
        ASSERT_TRUE(eng::instantiatePrefab("prefabs/AudioManager"));
        ASSERT_TRUE(eng::instantiatePrefab("prefabs/AdManager"));
    }
    void TearDown() override {
        eng::trace::removeSink(sink_);
        EngineTest::TearDown();
        eng::engine::removeSystem(&pump_);
        eng::engine::removeSystem(&events_);
        eng::engine::removeSystem(&audioSystem_);
        eng::audio::close();
        eng::host::reset();
        game::AudioManager::instance = nullptr;
        game::AdManager::instance = nullptr;
        game::resetDiffRunState();
        std::filesystem::remove_all(data_);
    }

    // Opens a screen as the game would: its first frame has run.
    void open(const std::string& scene) {
        ASSERT_TRUE(eng::scenes::activateNow(scene));
        frame();
    }
    // A level's game screen, chosen as the level select would.
    void play(int level) {
        game::Settings::current_level = level;
        open("DiffGame");
        ASSERT_TRUE(game());
        ASSERT_TRUE(game()->ready());
    }
    // Restarts the application on the same data folder: the store is read again and the
    // process-wide state starts afresh.
    void restartApp() {
        eng::keyStore().open(data_);
        game::resetDiffRunState();
    }

    game::DiffGameScript* game() const {
        eng::Object* g = eng::world::findPath("Canvas/game");
        return g ? g->getComponent<game::DiffGameScript>() : nullptr;
    }
    game::LevelSelectScript* select() const {
        eng::Object* s = eng::world::findPath("Canvas/select");
        return s ? s->getComponent<game::LevelSelectScript>() : nullptr;
    }
    static eng::Object* find(const std::string& path) { return eng::world::findPath(path); }
    static eng::Vec2 screenOf(const eng::Object& o) { return eng::ui::screenCentre(o); }
    // The screen point of a point in a picture's local units.
    static eng::Vec2 onPicture(const eng::Object& picture, float x, float y) {
        return eng::ui::localToScreen(picture, {x, y, 0});
    }
    eng::Object* dialog(const std::string& name) const {
        return find("Canvas/game/dialogs/" + name);
    }
    bool showing(const std::string& dialogName) const {
        eng::Object* d = dialog(dialogName);
        return d && d->activeInHierarchy();
    }
    // Taps a dialog's button once it has popped in.
    void press(const std::string& dialogName, const std::string& button) {
        eng::Object* b = dialog(dialogName) ? dialog(dialogName)->find("bg/" + button) : nullptr;
        ASSERT_TRUE(b) << dialogName << "/" << button;
        frames(20);
        hand.tap(screenOf(*b));
    }
    size_t count(const std::string& line) const {
        size_t n = 0;
        for (auto& l : trace) n += l == line;
        return n;
    }
    bool saw(const std::string& line) const { return count(line) > 0; }
    // The index of the first line equal to `line` after `from`, or npos.
    size_t indexOf(const std::string& line, size_t from = 0) const {
        for (size_t i = from; i < trace.size(); ++i)
            if (trace[i] == line) return i;
        return std::string::npos;
    }
    template <class F>
    bool until(F done, int limit = 600) {
        for (int i = 0; i < limit; ++i) {
            if (done()) return true;
            frame();
        }
        return done();
    }
    eng::host::ScriptedHost& host() { return *scripted_; }
    eng::host::DesktopHost& desktop() { return *desktop_; }
    int storedProgress() const { return eng::keyStore().getInt("current_level", 0); }
    void storeProgress(int v) { eng::keyStore().setInt("current_level", v); }

    Hand hand{[this] { frame(); }};
    std::vector<std::string> trace;

  private:
    Options options_;
    std::filesystem::path data_;
    std::shared_ptr<eng::host::ScriptedHost> scripted_;
    std::shared_ptr<eng::host::DesktopHost> desktop_;
    eng::host::MessagePump pump_;
    eng::ui::EventSystem events_;
    eng::audio::AudioSystem audioSystem_;
    int sink_ = 0;
};

}  // namespace testing_support
