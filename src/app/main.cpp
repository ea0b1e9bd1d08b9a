// snackshack: the game. A window with the real clock, or --headless: the same loop stepped
// exactly at 60 frames per second of game time, as fast as the machine allows.
#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

#include "app/options.hpp"
#include "app/script.hpp"
#include "engine/audio/audio.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/log.hpp"
#include "engine/core/scene_loader.hpp"
#include "engine/core/scenes.hpp"
#include "engine/host/desktop_host.hpp"
#include "engine/physics/physics.hpp"
#include "engine/render/platform.hpp"
#include "engine/render/renderer.hpp"
#include "engine/resources/resources.hpp"
#include "engine/store/key_store.hpp"
#include "engine/time/clock.hpp"
#include "engine/ui/event_system.hpp"

#ifndef SS_DEFAULT_ASSETS
#define SS_DEFAULT_ASSETS "assets"
#endif
#ifndef SS_DEFAULT_GENERATED
#define SS_DEFAULT_GENERATED "generated"
#endif

namespace {

constexpr double kHeadlessStep = 1.0 / 60.0;

// Listed game times at which a picture is wanted, in order. The --screenshot-every times are
// counted as the run goes: a long run must not hold them all.
std::vector<double> shotTimes(const app::Options& o) {
    std::vector<double> t = o.screenshotAt;
    std::sort(t.begin(), t.end());
    t.erase(std::unique(t.begin(), t.end(), [](double a, double b) { return std::fabs(a - b) < 1e-9; }), t.end());
    return t;
}

// An installed game keeps its data beside the executable, in PREFIX/share/snackshack; the
// build tree's folders are the fallback, so a game run from the build finds its own.
struct DataRoots {
    std::string assets = SS_DEFAULT_ASSETS, generated = SS_DEFAULT_GENERATED;
};
DataRoots dataRoots() {
    DataRoots r;
    char* base = SDL_GetBasePath();
    if (!base) return r;
    const std::filesystem::path share = std::filesystem::path(base) / ".." / "share" / "snackshack";
    SDL_free(base);
    std::error_code ec;
    if (std::filesystem::is_regular_file(share / "assets" / "build.json", ec)) {
        r.assets = (share / "assets").lexically_normal().string();
        r.generated = (share / "sounds").lexically_normal().string();
    }
    return r;
}

std::string shotName(const std::string& dir, double t) {
    char name[64];
    std::snprintf(name, sizeof name, "shot-%08.3f.png", t);
    return (std::filesystem::path(dir) / name).string();
}

// With --scene, the objects that survive scene loads exist first, as if the child had come
// through the menu.
void createSurvivors() {
    auto build = eng::res::json("build");
    if (!build || !build->contains("persistent") || !(*build)["persistent"].is_array()) return;
    for (auto& p : (*build)["persistent"])
        if (p.is_string()) eng::instantiatePrefab(p.get<std::string>());
}

}  // namespace

int main(int argc, char** argv) {
    app::Options opt;
    std::string error;
    switch (app::parse(argc, argv, opt, error)) {
        case app::ParseResult::Help:
            std::fputs(app::usage().c_str(), stdout);
            return 0;
        case app::ParseResult::Error:
            std::fprintf(stderr, "snackshack: %s\n%s", error.c_str(), app::usage().c_str());
            return 2;
        case app::ParseResult::Run:
            break;
    }

    std::vector<app::ScriptEvent> script;
    if (!opt.script.empty()) {
        std::ifstream in(opt.script);
        if (!in) {
            std::fprintf(stderr, "snackshack: cannot read script %s\n", opt.script.c_str());
            return 2;
        }
        if (!app::parseScript(in, script, error)) {
            std::fprintf(stderr, "snackshack: script %s %s\n", opt.script.c_str(), error.c_str());
            return 3;
        }
    }
    if (!opt.screenshotDir.empty()) {
        std::error_code ec;
        std::filesystem::create_directories(opt.screenshotDir, ec);
    }

    eng::trace::enable(opt.trace);
    eng::render::Platform platform;
    eng::render::PlatformConfig pc;
    pc.width = opt.width;
    pc.height = opt.height;
    pc.fullscreen = opt.fullscreen;
    pc.headless = opt.headless;
    pc.deferTarget = true;  // a run that asks for no picture never makes a drawing target
    // Timed frames present without waiting for the display's refresh (the game's own pacing
    // keeps the rate), so the wait for the next frame is not counted as the frame's work.
    pc.vsync = !opt.frameTimes && opt.frameLog.empty();
    if (!platform.open(pc)) {
        std::fprintf(stderr, "snackshack: no window could be opened%s\n",
                     opt.headless ? "" : " (no display? try --headless)");
        return 1;
    }
    eng::audio::open(opt.headless);

    eng::EngineConfig config;
    const DataRoots roots = dataRoots();
    config.assetRoots = {opt.assetsDir.empty() ? roots.assets : opt.assetsDir, roots.generated};
    config.dataDir = opt.dataDir;
    config.seeded = opt.seeded;
    config.seed = opt.seed;
    if (!opt.remoteConfig.empty()) config.settings["remote-config"] = opt.remoteConfig;
    eng::engine::init(config);

    eng::host::DesktopConfig hostConfig;
    hostConfig.adsOn = opt.ads == "simulated";
    hostConfig.debug = opt.debug;
    eng::host::setCurrent(std::make_shared<eng::host::DesktopHost>(hostConfig));

    app::ScriptPlayer player(std::move(script));
    eng::ui::EventSystem events;
    eng::host::MessagePump messages;
    eng::physics::PhysicsSystem physics;
    eng::audio::AudioSystem audio;
    eng::render::Renderer renderer(platform);
    if (!opt.script.empty()) eng::engine::addSystem(&player);
    eng::engine::addSystem(&messages);
    eng::engine::addSystem(&events);
    eng::engine::addSystem(&physics);
    eng::engine::addSystem(&audio);
    eng::engine::addSystem(&renderer);

    const auto& list = eng::scenes::buildList();
    std::string first = !opt.scene.empty() ? opt.scene : (list.empty() ? "" : list.front());
    if (first.empty() || !eng::scenes::exists(first)) {
        std::fprintf(stderr, "snackshack: no scene \"%s\" to start\n", first.c_str());
        return 1;
    }
    if (!opt.scene.empty() && !list.empty() && opt.scene != list.front()) createSurvivors();
    eng::scenes::load(first);

    std::vector<double> shots = shotTimes(opt);
    size_t nextShot = 0;
    long long everyCount = 0;
    const double everyEnd = opt.seconds >= 0 ? opt.seconds : 3600;
    auto nextEvery = [&] {
        const double t = static_cast<double>(everyCount) * opt.screenshotEvery;
        return opt.screenshotEvery > 0 && t <= everyEnd + 1e-9 ? t : HUGE_VAL;
    };
    int exitCode = 0;
    Uint64 last = SDL_GetPerformanceCounter();
    const double freq = static_cast<double>(SDL_GetPerformanceFrequency());
#ifdef __EMSCRIPTEN__
    // A scripted page steps exactly as --headless does, so a script plays as on the desktop.
    const bool exactSteps = opt.headless || !opt.script.empty();
#else
    const bool exactSteps = opt.headless;
#endif
    double busy = 0;  // seconds of frame work, for --frame-times
    // Frames over the 60 fps budget, for --frame-times; every frame, for --frame-log.
    constexpr double kBudget = 1.0 / 60.0;
    double longest = 0;
    long long overBudget = 0;
    std::FILE* frameLog = nullptr;
    if (!opt.frameLog.empty() && !(frameLog = std::fopen(opt.frameLog.c_str(), "w"))) {
        std::fprintf(stderr, "snackshack: cannot write the frame log %s\n", opt.frameLog.c_str());
        return 2;
    }
    auto timeFrame = [&](double seconds) {
        busy += seconds;
        longest = std::max(longest, seconds);
        if (seconds > kBudget) ++overBudget;
        if (frameLog) std::fprintf(frameLog, "%.4f %.3f\n", eng::Time::time(), seconds * 1000);
    };
    auto report = [&] {
        if (frameLog) std::fclose(frameLog);
        frameLog = nullptr;
        if (!opt.frameTimes || eng::Time::frameCount() == 0) return;
        std::fprintf(stderr, "snackshack: %llu frames, %.3f ms a frame, longest %.1f ms, %lld over 16.7 ms\n",
                     static_cast<unsigned long long>(eng::Time::frameCount()),
                     busy * 1000 / static_cast<double>(eng::Time::frameCount()), longest * 1000,
                     overBudget);
    };
    // One frame; false once the run is over.
    auto frame = [&]() -> bool {
        platform.pumpEvents();
        if (platform.quitRequested() || eng::engine::quitRequested()) return false;
        double dt = kHeadlessStep;
        if (!exactSteps) {
            Uint64 now = SDL_GetPerformanceCounter();
            dt = std::clamp((now - last) / freq, 0.0, 0.1);
            last = now;
            if (eng::Time::frameCount() == 0) dt = kHeadlessStep;
        }
        double upcoming = eng::Time::frameCount() == 0 ? 0.0 : eng::Time::time() + dt;
        if (opt.seconds >= 0 && upcoming > opt.seconds + eng::Time::epsilon) return false;
        size_t shotEnd = nextShot;
        while (shotEnd < shots.size() && shots[shotEnd] <= upcoming + eng::Time::epsilon) ++shotEnd;
        const bool everyDue = nextEvery() <= upcoming + eng::Time::epsilon;
        // Named before the step; the frame the step draws is the picture.
        for (; nextShot < shotEnd; ++nextShot)
            if (!everyDue || std::fabs(shots[nextShot] - nextEvery()) >= 1e-9)
                renderer.requestScreenshot(shotName(opt.screenshotDir, shots[nextShot]));
        // A step of at least a frame: a few pictures a frame at most, even at the window's 0.1 s.
        while (nextEvery() <= upcoming + eng::Time::epsilon) {
            renderer.requestScreenshot(shotName(opt.screenshotDir, nextEvery()));
            ++everyCount;
        }
        eng::engine::step(dt);
        if (player.failed()) {
            std::fprintf(stderr, "snackshack: script %s %s\n", opt.script.c_str(), player.error().c_str());
            exitCode = 3;
            return false;
        }
        return true;
    };
#ifdef __EMSCRIPTEN__
    // The browser calls the frame from its own animation loop; main's locals stay alive.
    static std::function<void()> browserFrame;
    browserFrame = [&] {
        const Uint64 start = SDL_GetPerformanceCounter();
        const bool more = frame();
        // A tab is closed without an orderly exit: switches and progress are kept as they change.
        static bool saving = true;
        if (saving && eng::keyStore().dirty() && !eng::keyStore().save()) saving = false;
        timeFrame((SDL_GetPerformanceCounter() - start) / freq);
        if (more) return;
        emscripten_cancel_main_loop();
        report();
        renderer.waitForScreenshots();
        eng::engine::shutdown();
        eng::engine::reset();
        std::fflush(stdout);
        EM_ASM({ if (Module.gameEnded) Module.gameEnded($0); }, exitCode);
    };
    emscripten_set_main_loop([] { browserFrame(); }, 0, 1);
#else
    for (;;) {
        const Uint64 start = SDL_GetPerformanceCounter();
        const bool more = frame();
        timeFrame((SDL_GetPerformanceCounter() - start) / freq);
        if (!more) break;
        // Keeps to the frame rate when vsync does not (or nothing was presented).
        if (!opt.headless) platform.pace(eng::Time::targetFrameRate());
    }
    report();
    renderer.waitForScreenshots();
#endif
    eng::engine::shutdown();
    eng::engine::reset();  // the objects go before the systems they use
    return exitCode;
}
