#pragma once
// The cutting scene loaded from its real scene file, with the survivors a child would have come
// through the menu with, and a hand that drives the mouse pointer one event per frame.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ads/ad_manager.hpp"
#include "cooking/fries/cut_knife.hpp"
#include "cooking/fries/cut_potato.hpp"
#include "cooking/fries/cut_step.hpp"
#include "engine/audio/audio.hpp"
#include "engine/core/object.hpp"
#include "engine/core/scene_loader.hpp"
#include "engine/core/scenes.hpp"
#include "engine/core/world.hpp"
#include "engine/host/host.hpp"
#include "engine/physics/physics.hpp"
#include "engine/store/key_store.hpp"
#include "engine/time/clock.hpp"
#include "engine/ui/event_system.hpp"
#include "engine/ui/input.hpp"
#include "engine/ui/screen.hpp"
#include "engine/ui/ui.hpp"
#include "engine_fixture.hpp"
#include "shell/audio_manager.hpp"

namespace fries2 {

using game::fries::CutKnife;
using game::fries::CutPotato;
using game::fries::CutStep;

// One pointer event per frame, so every drag step reaches the handlers and the physics.
class Hand {
  public:
    explicit Hand(std::function<void()> frame) : frame_(std::move(frame)) {}
    void press(eng::Vec2 at) {
        at_ = at;
        push(eng::input::PointerKind::Down);
    }
    void moveTo(eng::Vec2 to, int steps = 12) {
        eng::Vec2 from = at_;
        for (int k = 1; k <= steps; ++k) {
            at_ = from + (to - from) * (static_cast<float>(k) / static_cast<float>(steps));
            push(eng::input::PointerKind::Move);
        }
    }
    void release() { push(eng::input::PointerKind::Up); }

  private:
    void push(eng::input::PointerKind kind) {
        eng::input::pushPointer({kind, -1, at_});
        frame_();
    }
    std::function<void()> frame_;
    eng::Vec2 at_{};
};

struct Line {
    double time;
    std::string text;  // "sound cut", "scene Fries_3"
};

// The sounds are synthesised into the build's generated folder, next to the executable.
inline std::filesystem::path generatedDir() {
    return std::filesystem::path(SS_GAME_EXE).parent_path() / "generated";
}

class CutScene : public testing_support::EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        eng::res::setRoots({SS_ASSETS_DIR, generatedDir(), assets});
        ASSERT_TRUE(eng::scenes::loadBuildList());
        data = testing_support::makeTempDir("cut-data");
        eng::keyStore().open(data);
        eng::screen::setSize(1280, 720);
        eng::input::reset();
        eng::ui::resetEvents();
        eng::physics::reset();
        eng::audio::open(true);
        hostImpl = std::make_shared<eng::host::ScriptedHost>();
        eng::host::setCurrent(hostImpl);
        for (eng::System* s : systems()) eng::engine::addSystem(s);
        sink =
            eng::trace::addSink([this](double t, const std::string& kind, const std::string& text) {
                trace.push_back({t, kind + " " + text});
            });
        ASSERT_TRUE(eng::instantiatePrefab("prefabs/AudioManager"));
        ASSERT_TRUE(eng::instantiatePrefab("prefabs/AdManager"));
        ASSERT_TRUE(eng::scenes::activateNow("Fries_2"));
        frame();  // the first frame: the controller arms the basket
        for (int i = 0; i < 3; ++i) {
            eng::Object* o =
                eng::world::findPath("Canvas/basket/potatos/slot_" + std::to_string(i) +
                                     "/cut_potato_" + std::to_string(i));
            ASSERT_TRUE(o);
            potato[i] = o->getComponent<CutPotato>();
            slot[i] = o->parent();
            ASSERT_TRUE(potato[i]);
        }
        eng::Object* k = eng::world::findPath("Canvas/knife");
        eng::Object* s = eng::world::findPath("Canvas/steps");
        ASSERT_TRUE(k && s);
        knife = k->getComponent<CutKnife>();
        steps = s->getComponent<CutStep>();
        blade = eng::world::findPath("Canvas/knife/blade");
        board = eng::world::findPath("Canvas/board/in_board_pos");
        plate = eng::world::findPath("Canvas/plate");
        finger = eng::world::findPath("Canvas/finger");
        next = eng::world::findPath("Canvas/next");
        success = eng::world::findPath("Canvas/success");
        ASSERT_TRUE(knife && steps && blade && board && plate && finger && next && success);
    }
    void TearDown() override {
        eng::trace::removeSink(sink);
        EngineTest::TearDown();
        for (eng::System* s : systems()) eng::engine::removeSystem(s);
        eng::physics::reset();
        eng::audio::close();
        eng::host::reset();
        game::AudioManager::instance = nullptr;
        game::AdManager::instance = nullptr;
        std::filesystem::remove_all(data);
    }

    size_t count(const std::string& line) const {
        size_t n = 0;
        for (auto& l : trace) n += l.text == line;
        return n;
    }
    double timeOf(const std::string& line) const {
        for (auto& l : trace)
            if (l.text == line) return l.time;
        return -1;
    }
    template <class F>
    bool until(F done, int limit = 1200) {
        for (int i = 0; i < limit; ++i) {
            if (done()) return true;
            frame();
        }
        return done();
    }

    static eng::Vec2 screenOf(const eng::Object& o) { return eng::ui::screenCentre(o); }
    static eng::Object* group(CutPotato& p, const char* name) { return p.object().find(name); }

    // Presses the potato's picture and drags it to its place on the board.
    void dropOnBoard(int i) {
        hand.press(screenOf(*potato[i]->object().child(1)));
        hand.moveTo(screenOf(*board), 20);
        hand.release();
    }
    // The line the potato's finger points to, once it shows and the knife is free.
    eng::Object* waitForLine(CutPotato& p) {
        until([&] {
            eng::Object* t = p.target.get();
            return t && t->activeInHierarchy() && !knife->isWait();
        });
        return p.target.get();
    }
    // Drags the knife across the current line from the right and holds it through the stroke.
    void cutOnce(CutPotato& p) {
        eng::Object* line = waitForLine(p);
        ASSERT_TRUE(line) << "no line to cut after " << p.line_count() << " cuts";
        int before = p.line_count();
        eng::Vec2 at = screenOf(*line);
        hand.press(screenOf(*blade));
        hand.moveTo(at + eng::Vec2{90, 0});
        hand.moveTo(at + eng::Vec2{-60, 0}, 6);
        ASSERT_TRUE(until([&] { return p.line_count() == before + 1; }, 120));
        strokeEnd = eng::Time::time();
        hand.release();
    }
    void cutPotato(int i) {
        dropOnBoard(i);
        ASSERT_EQ(potato[i]->state(), CutPotato::inBoard);
        for (int c = 0; c < 6; ++c) ASSERT_NO_FATAL_FAILURE(cutOnce(*potato[i]));
        ASSERT_TRUE(until([&] { return potato[i]->state() == CutPotato::done; }, 300));
    }

    Hand hand{[this] { frame(); }};
    std::vector<Line> trace;
    double strokeEnd = -1;  // game time of the last stroke's end
    std::array<CutPotato*, 3> potato{};
    std::array<eng::Object*, 3> slot{};
    CutKnife* knife = nullptr;
    CutStep* steps = nullptr;
    eng::Object *blade = nullptr, *board = nullptr, *plate = nullptr;
    eng::Object *finger = nullptr, *next = nullptr, *success = nullptr;

  private:
    std::array<eng::System*, 4> systems() { return {&pump, &events, &physicsSystem, &audioSystem}; }
    std::filesystem::path data;
    std::shared_ptr<eng::host::ScriptedHost> hostImpl;
    eng::host::MessagePump pump;
    eng::ui::EventSystem events;
    eng::physics::PhysicsSystem physicsSystem;
    eng::audio::AudioSystem audioSystem;
    int sink = 0;
};

}  // namespace fries2
