#pragma once
// The frying scene loaded from its real scene file, with the survivors a child would have come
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
#include "cooking/fries/fry_fries.hpp"
#include "cooking/fries/fry_fries_spoonful.hpp"
#include "cooking/fries/oil_machine.hpp"
#include "cooking/fries/oil_pop_control.hpp"
#include "engine/audio/audio.hpp"
#include "engine/core/object.hpp"
#include "engine/core/random.hpp"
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

namespace fries3 {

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
    eng::Vec2 at() const { return at_; }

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
    std::string text;  // "sound button_down", "scene ChooseFoodType"
};

// The sounds are synthesised into the build's generated folder, next to the executable.
inline std::filesystem::path generatedDir() {
    return std::filesystem::path(SS_GAME_EXE).parent_path() / "generated";
}

class FryScene : public testing_support::EngineTest {
  protected:
    using FryFries = game::fries::FryFries;
    using Spoon = game::fries::FryFriesSpoonful;

    void SetUp() override {
        EngineTest::SetUp();
        eng::res::setRoots({SS_ASSETS_DIR, generatedDir(), assets});
        ASSERT_TRUE(eng::scenes::loadBuildList());
        data = testing_support::makeTempDir("fry-data");
        eng::keyStore().open(data);
        eng::screen::setSize(1280, 720);
        eng::input::reset();
        eng::ui::resetEvents();
        eng::physics::reset();
        eng::random::seed(3);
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
        ASSERT_TRUE(eng::scenes::activateNow("Fries_3"));
        frame();  // the first frame: the basket's turn
        eng::Object* f = eng::world::findPath("Canvas/machine/fries");
        eng::Object* s = eng::world::findPath("Canvas/spoonful");
        ASSERT_TRUE(f && s);
        fries = f->getComponent<FryFries>();
        spoon = s->getComponent<Spoon>();
        machine = eng::world::findPath("Canvas/machine");
        plate = eng::world::findPath("Canvas/plate");
        slider = eng::world::findPath("Canvas/slider");
        inOil = eng::world::findPath("Canvas/machine/in_oil");
        finger = eng::world::findPath("Canvas/finger");
        next = eng::world::findPath("Canvas/next");
        success = eng::world::findPath("Canvas/success");
        ASSERT_TRUE(fries && spoon && machine && plate && slider && inOil && finger && next &&
                    success);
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
    // A canvas point of the scene (origin at the centre) on the 1280 × 720 screen.
    static eng::Vec2 canvasPoint(float x, float y) { return {x + 640, y + 360}; }

    // The spoon centre follows the pointer; its scoop is this far to its left.
    static constexpr float kScoop = 95;
    // A pointer spot that puts the scoop on an object.
    static eng::Vec2 scoopOn(const eng::Object& o) { return screenOf(o) + eng::Vec2{kScoop, 0}; }
    // Where the fries sit while they fry (and where the finger points from the spoon).
    eng::Vec2 friesSpot() const { return scoopOn(fries->object()); }

    void dropBasketInFryer() {
        hand.press(screenOf(fries->object()));
        hand.moveTo(screenOf(*machine), 20);
        hand.release();
        ASSERT_EQ(fries->state(), FryFries::inOil);
    }
    int pops() const {
        int n = 0;
        for (size_t i = 0; i < machine->childCount(); ++i) {
            eng::Object* c = machine->child(i);
            n += c->activeSelf() && c->getComponent<game::fries::OilPopControl>() != nullptr;
        }
        return n;
    }

    Hand hand{[this] { frame(); }};
    std::vector<Line> trace;
    FryFries* fries = nullptr;
    Spoon* spoon = nullptr;
    eng::Object *machine = nullptr, *plate = nullptr, *slider = nullptr, *inOil = nullptr;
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

}  // namespace fries3
