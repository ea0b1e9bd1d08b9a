#pragma once
// The frame loop. One frame, with dt its time step:
//   1. a pending scene load becomes active (old objects torn down, new ones created and enabled)
//   2. Start of components that have not started and are enabled
//   3. fixed steps of 0.02 s (as many as the accumulated time allows, at most 5): FixedUpdate,
//      then each system's fixedStep (physics: colliders synced, world stepped, trigger callbacks),
//      then routines waiting for a physics step
//   4. systems' input (pointer and key events dispatched)
//   5. Update
//   6. timed routines whose wait has ended resume; due delayed calls run
//   7. tweens advance (those made during this frame start in the next)
//   8. objects destroyed during the frame leave the hierarchy; systems render
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace eng {

class System {
public:
    virtual ~System() = default;
    virtual void fixedStep(double /*dt*/) {}
    virtual void input() {}
    virtual void lateUpdate() {}  // after tweens, before destruction (audio bookkeeping)
    virtual void render() {}
    virtual void shutdown() {}
};

struct EngineConfig {
    std::vector<std::filesystem::path> assetRoots;
    std::filesystem::path dataDir;  // settings store; empty: the default data folder
    bool seeded = false;
    unsigned long long seed = 0;
    // Named launch settings for game code (the command line's --remote-config, say).
    std::map<std::string, std::string> settings;
};

namespace engine {

void init(const EngineConfig& config);
// A launch setting by name; empty when not given.
const std::string& setting(const std::string& name);
void addSystem(System* system);
void removeSystem(System* system);
// Runs one frame.
void step(double dt);
// Exact stepping: n frames of dt each.
void runFrames(int n, double dt = 1.0 / 60.0);
// Exact stepping until the game time reaches `seconds` (or quit is requested).
void runUntil(double seconds, double dt = 1.0 / 60.0);
void requestQuit();
bool quitRequested();
// Orderly exit: systems shut down, settings saved.
void shutdown();
// Tests: everything back to a fresh start (objects freed, time at zero, tweens dropped).
void reset();

}  // namespace engine
}  // namespace eng
