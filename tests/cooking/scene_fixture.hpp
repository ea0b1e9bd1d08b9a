#pragma once
// A cooking scene loaded from its real scene file, with the survivors a child would have come
// through the menu with, every trace line recorded, and a hand on the mouse pointer.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ads/ad_manager.hpp"
#include "engine/audio/audio.hpp"
#include "engine/core/math.hpp"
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

namespace testing_support {

// Drives the mouse pointer the way a child's finger moves: one pointer event per frame, so every
// drag step reaches the scene's handlers and the physics between them.
class Hand {
  public:
    explicit Hand(std::function<void()> frame) : frame_(std::move(frame)) {}

    void press(eng::Vec2 at) {
        at_ = at;
        push(eng::input::PointerKind::Down);
    }
    // A straight drag in `steps` frame-sized moves.
    void moveTo(eng::Vec2 to, int steps = 12) {
        eng::Vec2 from = at_;
        for (int k = 1; k <= steps; ++k) {
            at_ = from + (to - from) * (static_cast<float>(k) / static_cast<float>(steps));
            push(eng::input::PointerKind::Move);
        }
    }
    // Back and forth across `centre`, `dx` either side, one move per frame.
    void rub(eng::Vec2 centre, float dx, int moves) {
        for (int k = 0; k < moves; ++k) {
            at_ = centre + eng::Vec2{k % 2 == 0 ? dx : -dx, 0};
            push(eng::input::PointerKind::Move);
        }
    }
    void release() { push(eng::input::PointerKind::Up); }
    void tap(eng::Vec2 at) {
        press(at);
        release();
    }
    eng::Vec2 at() const { return at_; }

  private:
    void push(eng::input::PointerKind kind) {
        eng::input::pushPointer({kind, -1, at_});
        frame_();
    }
    std::function<void()> frame_;
    eng::Vec2 at_{};
};

// Where an object's rectangle (or its graphic's) shows on screen: the box round its corners, in
// screen pixels from the bottom-left.
inline eng::Rect screenRect(const eng::Object& o) {
    auto* rt = o.getComponent<eng::RectTransform>();
    if (!rt) return {};
    eng::Vec3 corners[4];
    rt->worldCorners(corners);
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
    for (auto& c : corners) {
        eng::Vec3 s = eng::Camera::main()->worldToScreen(c);
        x0 = std::min(x0, s.x), y0 = std::min(y0, s.y), x1 = std::max(x1, s.x), y1 = std::max(y1, s.y);
    }
    return {x0, y0, x1 - x0, y1 - y0};
}
inline bool overlap(const eng::Rect& a, const eng::Rect& b) {
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}
inline bool inside(const eng::Rect& inner, const eng::Rect& outer, float slack = 0) {
    return inner.x >= outer.x - slack && inner.y >= outer.y - slack &&
           inner.x + inner.width <= outer.x + outer.width + slack &&
           inner.y + inner.height <= outer.y + outer.height + slack;
}

// Whether `o` is `root` or lies under it.
inline bool within(const eng::Object* o, const eng::Object* root) {
    for (; o; o = o->parent())
        if (o == root) return true;
    return false;
}

// Whether every picture of `item` draws above every other picture of the scene, the finger's
// only drawing above it.
inline bool drawnOnTop(const eng::Object& item, const eng::Object* finger) {
    int lowestItem = 1 << 30, highestItem = -1, highestOther = -1, lowestFinger = 1 << 30;
    const auto& list = eng::ui::drawList();
    for (int i = 0; i < static_cast<int>(list.size()); ++i) {
        const eng::Object* o = &list[i].graphic->object();
        if (finger && within(o, finger)) {
            lowestFinger = std::min(lowestFinger, i);
        } else if (within(o, &item)) {
            lowestItem = std::min(lowestItem, i);
            highestItem = i;
        } else {
            highestOther = i;
        }
    }
    return highestItem >= 0 && lowestItem > highestOther && lowestFinger > highestItem;
}

// After every frame: the guidance finger, whenever it shows, shows whole on the screen.
class FingerOnScreen : public eng::System {
  public:
    void lateUpdate() override {
        eng::Object* f = eng::world::findPath("Canvas/finger");
        if (!f || !f->activeInHierarchy() || reported_) return;
        eng::Rect r = screenRect(*f);
        eng::Rect whole{0, 0, static_cast<float>(eng::screen::width()),
                        static_cast<float>(eng::screen::height())};
        if (!inside(r, whole, 0.5f)) {
            reported_ = true;
            ADD_FAILURE() << "the finger is cut off by the screen's edge at " << eng::Time::time()
                          << " s: (" << r.x << ", " << r.y << ") " << r.width << " x " << r.height;
        }
    }
    void reset() { reported_ = false; }

  private:
    bool reported_ = false;
};

// The sounds are synthesised into the build's generated folder, next to the executable.
inline std::filesystem::path generatedDir() {
    return std::filesystem::path(SS_GAME_EXE).parent_path() / "generated";
}

class CookingSceneTest : public EngineTest {
  protected:
    struct Scene {
        std::string name;              // the scene file played: "Fries_2"
        std::string dataTag;           // names the temporary data folder
        int patience = 1200;           // until()'s frame limit when a test gives none
        std::optional<uint64_t> seed;  // for scenes whose random draws the tests pin down
        // Scenes written empty behind the real assets, for ones that may not be in yet.
        std::vector<std::string> standIns;
    };
    struct Line {
        double time;
        std::string text;  // "sound cut", "scene Fries_3"
    };

    explicit CookingSceneTest(Scene scene) : scene_(std::move(scene)) {}

    void SetUp() override {
        EngineTest::SetUp();
        for (const std::string& name : scene_.standIns)
            write("scenes/" + name + ".json", R"({"objects": []})");
        eng::res::setRoots({SS_ASSETS_DIR, generatedDir(), assets});
        ASSERT_TRUE(eng::scenes::loadBuildList());
        data_ = makeTempDir(scene_.dataTag);
        eng::keyStore().open(data_);
        eng::screen::setSize(1280, 720);
        eng::input::reset();
        eng::ui::resetEvents();
        eng::physics::reset();
        if (scene_.seed) eng::random::seed(*scene_.seed);
        eng::audio::open(true);
        hostImpl_ = std::make_shared<eng::host::ScriptedHost>();
        eng::host::setCurrent(hostImpl_);
        for (eng::System* s : systems()) eng::engine::addSystem(s);
        sink_ =
            eng::trace::addSink([this](double t, const std::string& kind, const std::string& text) {
                trace.push_back({t, kind + " " + text});
            });
        ASSERT_TRUE(eng::instantiatePrefab("prefabs/AudioManager"));
        ASSERT_TRUE(eng::instantiatePrefab("prefabs/AdManager"));
        ASSERT_TRUE(eng::scenes::activateNow(scene_.name));
        frame();  // the scene's first frame: its controller arms the first step
    }
    void TearDown() override {
        eng::trace::removeSink(sink_);
        EngineTest::TearDown();
        for (eng::System* s : systems()) eng::engine::removeSystem(s);
        eng::physics::reset();
        eng::audio::close();
        eng::host::reset();
        game::AudioManager::instance = nullptr;
        game::AdManager::instance = nullptr;
        std::filesystem::remove_all(data_);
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
    // Frames until `done` holds (at most `limit`, else the scene's patience); false if it never
    // did.
    template <class F>
    bool until(F done, std::optional<int> limit = std::nullopt) {
        int n = limit.value_or(scene_.patience);
        for (int i = 0; i < n; ++i) {
            if (done()) return true;
            frame();
        }
        return done();
    }

    // Plays `seconds` with nobody touching the screen; how many times `finger` came up.
    int idleShows(const eng::Object& finger, int seconds) {
        int shown = 0;
        bool was = finger.activeSelf();
        for (int f = 0; f < 60 * seconds; ++f) {
            frame();
            shown += finger.activeSelf() && !was;
            was = finger.activeSelf();
        }
        return shown;
    }

    static eng::Vec2 screenOf(const eng::Object& o) { return eng::ui::screenCentre(o); }

    // The long clips the audio manager is sounding (the music on its own slot not counted).
    static std::vector<std::string> longClipsSounding() {
        std::vector<std::string> out;
        if (auto* m = game::AudioManager::instance)
            for (auto& [slot, src] : m->sources())
                if (slot != 0 && src->isPlaying() && src->clip()) out.emplace_back(src->clip()->name());
        return out;
    }
    static bool musicPlaying() {
        auto* m = game::AudioManager::instance;
        return m && m->sources().at(0)->isPlaying();
    }

    Hand hand{[this] { frame(); }};
    std::vector<Line> trace;

  private:
    std::array<eng::System*, 5> systems() {
        return {&pump_, &events_, &physicsSystem_, &audioSystem_, &fingerOnScreen_};
    }
    Scene scene_;
    std::filesystem::path data_;
    std::shared_ptr<eng::host::ScriptedHost> hostImpl_;
    eng::host::MessagePump pump_;
    eng::ui::EventSystem events_;
    eng::physics::PhysicsSystem physicsSystem_;
    eng::audio::AudioSystem audioSystem_;
    FingerOnScreen fingerOnScreen_;
    int sink_ = 0;
};

}  // namespace testing_support
