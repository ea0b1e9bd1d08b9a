// Scene and prefab files: read, built, placed and played for a few frames with touches, physics,
// sound and drawing, as the game would.
#include <memory>

#include "engine/audio/audio.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/object.hpp"
#include "engine/core/scene_loader.hpp"
#include "engine/core/scenes.hpp"
#include "engine/core/world.hpp"
#include "engine/physics/physics.hpp"
#include "engine/render/platform.hpp"
#include "engine/render/renderer.hpp"
#include "engine/resources/json_read.hpp"
#include "engine/resources/resources.hpp"
#include "engine/ui/event_system.hpp"
#include "engine/ui/input.hpp"
#include "engine/ui/screen.hpp"
#include "fuzz_support.hpp"

namespace {

// The parts that live across inputs. The renderer is a pointer because it can be built only after
// the platform has opened, and it stays null if that fails.
struct World {
    eng::render::Platform platform;
    std::unique_ptr<eng::render::Renderer> renderer;
    eng::ui::EventSystem events;
    eng::physics::PhysicsSystem physics;
    eng::audio::AudioSystem audio;
};

World& world() {
    static World* w = [] {
        // Never deleted: the engine is handed plain pointers to these members, so they have to
        // stay at the same address until the process ends.
        auto* made = new World;
        eng::render::PlatformConfig cfg;
        cfg.headless = true;
        cfg.software = true;
        cfg.width = 320;
        cfg.height = 180;
        if (made->platform.open(cfg)) made->renderer = std::make_unique<eng::render::Renderer>(made->platform);
        eng::audio::open(true);
        eng::res::setRoots({SS_ASSETS_DIR});
        eng::scenes::setBuildList({});
        eng::engine::addSystem(&made->events);
        eng::engine::addSystem(&made->physics);
        eng::engine::addSystem(&made->audio);
        if (made->renderer) eng::engine::addSystem(made->renderer.get());
        return made;
    }();
    return *w;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Has to come before world(), which opens the platform; the 1 replaces a value already set in
    // the environment.
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    fuzzing::quiet();
    world();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    World& w = world();
    std::string error;
    auto doc = eng::readJson(fuzzing::text(data, size), error);
    // Input that is not readable JSON ends here, before any engine state is touched.
    if (!doc) return 0;
    eng::engine::reset();
    eng::physics::reset();
    eng::LoadResult r = eng::buildFromJson(*doc, "scenes/Fuzz.json", false);
    // The new scene must be active first, because the next line places the built roots into
    // whichever scene is active.
    eng::world::replaceActiveScene(std::make_unique<eng::Scene>("Fuzz"));
    eng::placeRoots(std::move(r.roots), eng::world::activeScene());
    // A clumsy child: a press, a drag across the screen, a release.
    using K = eng::input::PointerKind;
    const float wpx = static_cast<float>(eng::screen::width()), hpx = static_cast<float>(eng::screen::height());
    eng::input::pushPointer({K::Down, -1, {wpx * 0.5f, hpx * 0.5f}});
    // Six steps of a sixtieth of a second, a tenth in all. The press is queued before step 0, the
    // move before step 2 and the release before step 4, so the pointer is held over several steps.
    for (int i = 0; i < 6; ++i) {
        if (i == 2) eng::input::pushPointer({K::Move, -1, {wpx * 0.2f, hpx * 0.7f}});
        if (i == 4) eng::input::pushPointer({K::Up, -1, {wpx * 0.8f, hpx * 0.3f}});
        // Frames are requested at step 1, while the pointer is down, and at step 5, after its
        // release.
        if (w.renderer && (i == 1 || i == 5)) w.renderer->requestFrame();
        eng::engine::step(1.0 / 60.0);
    }
    eng::engine::reset();
    return 0;
}
