/*
 * Drives the game frame by frame over one shared state: registered systems, unspent fixed-step
 * time, the quit flag and launch settings. init fills the settings and opens the store before the
 * scene list loads; runFrames and runUntil then repeat step until their limit or a quit request.
 * reset clears the run but keeps systems and settings.
 */
#include "engine/core/engine.hpp"

#include <algorithm>

#include "engine/core/log.hpp"
#include "engine/core/random.hpp"
#include "engine/core/registry.hpp"
#include "engine/core/scenes.hpp"
#include "engine/core/world.hpp"
#include "engine/net/http.hpp"
#include "engine/resources/resources.hpp"
#include "engine/store/key_store.hpp"
#include "engine/time/clock.hpp"
#include "engine/time/scheduler.hpp"
#include "engine/tween/tween.hpp"

namespace eng::engine {
namespace {
struct State {
    // Borrowed pointers, never deleted here, so a system must stay alive until it is removed.
    std::vector<System*> systems;
    double fixedAccumulator = 0;
    bool quit = false;
    std::map<std::string, std::string> settings;
};
State& st() {
    static State s;
    return s;
}
// With 0.02 s steps, a 0.5 s frame runs 5 of them and the 0.4 s left over is cut to 0.02.
constexpr int kMaxFixedStepsPerFrame = 5;
}  // namespace

void init(const EngineConfig& config) {
    st().settings = config.settings;
    res::setRoots(config.assetRoots);
    keyStore().open(config.dataDir.empty() ? defaultDataDir() : config.dataDir);
    if (config.seeded) random::seed(config.seed);
    trace::setClock([] { return Time::time(); });
    scenes::loadBuildList();
}

const std::string& setting(const std::string& name) {
    static const std::string none;
    auto it = st().settings.find(name);
    return it == st().settings.end() ? none : it->second;
}

void addSystem(System* system) { st().systems.push_back(system); }
void removeSystem(System* system) { std::erase(st().systems, system); }

void step(double dt) {
    auto& s = st();
    Time::beginFrame(dt);
    tw::beginFrame();
    scenes::activatePending();
    world::runStarts();
    s.fixedAccumulator += dt;
    // Epsilon lets a sum that rounding left just short of a step still count. At 1/60 s a frame,
    // the first frame runs no step and the second runs one, carrying about 0.0133 s over.
    for (int i = 0; i < kMaxFixedStepsPerFrame && s.fixedAccumulator + Time::epsilon >= Time::fixedDeltaTime; ++i) {
        s.fixedAccumulator -= Time::fixedDeltaTime;
        world::runFixedUpdates();
        // Indexed with the size read anew, because a system added from a callback may reallocate
        // the list.
        for (size_t k = 0; k < s.systems.size(); ++k) s.systems[k]->fixedStep(Time::fixedDeltaTime);
        scheduler::afterFixedStep();
    }
    // A long stall does not replay every missed step.
    if (s.fixedAccumulator > Time::fixedDeltaTime) s.fixedAccumulator = Time::fixedDeltaTime;
    for (size_t k = 0; k < s.systems.size(); ++k) s.systems[k]->input();
    world::runUpdates();
    scheduler::runFrame();
    tw::update(static_cast<float>(dt));
    for (size_t k = 0; k < s.systems.size(); ++k) s.systems[k]->lateUpdate();
    world::flushDestroyed();
    for (size_t k = 0; k < s.systems.size(); ++k) s.systems[k]->render();
}

void runFrames(int n, double dt) {
    // Quit is checked between frames, so the frame that requests it still finishes.
    for (int i = 0; i < n && !st().quit; ++i) step(dt);
}

void runUntil(double seconds, double dt) {
    while (!st().quit && Time::time() + Time::epsilon < seconds) step(dt);
}

void requestQuit() { st().quit = true; }
bool quitRequested() { return st().quit; }

void shutdown() {
    net::cancelAll();
    for (auto* sys : st().systems) sys->shutdown();
    // Saved last, so values that systems store while shutting down are included.
    keyStore().save();
}

void reset() {
    net::cancelAll();
    world::reset();
    scheduler::reset();
    scenes::reset();
    tw::reset();
    Time::reset();
    st().fixedAccumulator = 0;
    st().quit = false;
}

}  // namespace eng::engine
