// The first frame of each of the game's scenes at 1280 × 720 on the offscreen OpenGL renderer
// (and its first half second, BM_Opening): the switch (old scene torn down, new one built and woken), its logic and its drawing, with the
// survivors the game has. "cold": nothing made ahead (the worker is held, so every sprite is
// rasterised by the frame itself, as before pictures were made ahead); "ahead": the scene was
// held back by a background load until the worker had made its pictures. The frame ends by
// reading one pixel back, so the GPU's work is inside the time. The difference game's screens
// too (their texts and composed level pictures, said ahead by their code), and a page turn of
// the level grid (60 numbered buttons made at once).
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "diffgame/level_select.hpp"
#include "engine/audio/audio.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/log.hpp"
#include "engine/core/scene_loader.hpp"
#include "engine/core/object.hpp"
#include "engine/core/scenes.hpp"
#include "engine/core/world.hpp"
#include "engine/host/host.hpp"
#include "engine/render/platform.hpp"
#include "engine/render/renderer.hpp"
#include "engine/render/sprites.hpp"
#include "engine/resources/resources.hpp"
#include "engine/store/key_store.hpp"
#include "engine/ui/screen.hpp"

namespace {

using namespace eng;

const char* const kScenes[] = {"Main",     "ChooseFoodType", "Fries_1",  "Fries_2",  "Fries_3",
                               "Hotdog_1", "Hotdog_2",       "Hotdog_3", "Hotdog_4", "Hotdog_5",
                               "Wing_1",   "Wing_2",         "Wing_3",   "Wing_4",   "Wing_5",
                               "LevelSelect", "DiffGame"};

struct Game {
    render::Platform platform;
    std::unique_ptr<render::Renderer> renderer;
    bool ok = false;
    Game() {
        log::setQuiet(true);
        render::PlatformConfig cfg;
        cfg.headless = true;
        if (!platform.open(cfg)) return;
        renderer = std::make_unique<render::Renderer>(platform);
        EngineConfig config;
        config.assetRoots = {SS_ASSETS_DIR};
        config.dataDir = std::filesystem::temp_directory_path() / "snackshack-switch-bench";
        engine::init(config);
        audio::open(true);
        host::setCurrent(std::make_shared<host::ScriptedHost>());
        engine::addSystem(renderer.get());
        ok = true;
    }
};

Game& game() {
    static Game g;
    return g;
}

void readOnePixel(render::Platform& p) {
    SDL_Rect one{0, 0, 1, 1};
    Uint32 px = 0;
    SDL_RenderReadPixels(p.renderer(), &one, SDL_PIXELFORMAT_RGBA32, &px, 4);
    benchmark::DoNotOptimize(px);
}

void step(render::Renderer& r) {
    r.requestFrame();
    engine::step(1.0 / 60.0);
}

// The game, or nothing (the benchmark skipped) where there is no headless renderer.
Game* ready(benchmark::State& state) {
    Game& g = game();
    if (!g.ok) {
        state.SkipWithError("no headless renderer");
        return nullptr;
    }
    return &g;
}

// Frames with the worker's time between them until it has made all it was asked for (when
// `wait`), then one more frame drawn and read back.
void workerDone(Game& g, bool wait) {
    for (int i = 0; i < 20000 && wait && g.renderer->picturesInFlight() > 0; ++i) {
        std::this_thread::sleep_for(std::chrono::microseconds(200));
        if (i % 10 == 0) step(*g.renderer);
    }
    step(*g.renderer);
    readOnePixel(g.platform);
}

// The scene `name` read in the background behind the loading scene and held there, the worker
// given its time (workerDone); nothing, the benchmark skipped, when there is no such scene.
std::shared_ptr<scenes::AsyncLoad> loadBehindLoading(benchmark::State& state, Game& g,
                                                     const std::string& name, bool wait) {
    scenes::activateNow("Loading");
    step(*g.renderer);  // a scene before it, drawn, with the survivors' pictures made
    auto load = scenes::loadAsync(name);
    if (!load) {
        state.SkipWithError("no such scene");
        return nullptr;
    }
    load->allowSceneActivation = false;
    step(*g.renderer);
    workerDone(g, wait);
    return load;
}

// The seconds `act` and the frame after it take, the frame read back.
template <class Act>
double timedFrame(Game& g, Act act) {
    const auto start = std::chrono::steady_clock::now();
    act();
    step(*g.renderer);
    readOnePixel(g.platform);
    const auto end = std::chrono::steady_clock::now();
    return std::chrono::duration<double>(end - start).count();
}
double timedFrame(Game& g) {
    return timedFrame(g, [] {});
}

void BM_FirstFrame(benchmark::State& state) {
    Game* const found = ready(state);
    if (!found) return;
    Game& g = *found;
    const std::string name = kScenes[state.range(0)];
    const bool ahead = state.range(1) != 0;
    int rasterised = 0, madeAhead = 0, texts = 0, textsAhead = 0, calls = 0;
    for (auto _ : state) {
        engine::reset();
        g.renderer->clearCaches();
        render::clearLayerCache();
        game::resetDiffRunState();  // level 1, its page of the grid
        // What the level select says of the level a child most likely picks.
        if (name == "DiffGame") game::sayLevelAhead(0);
        g.renderer->holdPictureWorker(!ahead);  // the loading bar reads "Main" in the background
        instantiatePrefab("prefabs/AudioManager");
        instantiatePrefab("prefabs/AdManager");
        auto load = loadBehindLoading(state, g, name, ahead);
        if (!load) return;
        load->allowSceneActivation = true;
        state.SetIterationTime(timedFrame(g));
        rasterised = g.renderer->stats().rasterised;
        madeAhead = g.renderer->stats().madeAhead;
        texts = g.renderer->stats().texts;
        textsAhead = g.renderer->stats().textsAhead;
        calls = g.renderer->stats().drawCalls;
        g.renderer->holdPictureWorker(false);
    }
    state.SetLabel(name + (ahead ? " ahead" : " cold"));
    state.counters["rasterised"] = rasterised;
    state.counters["made_ahead"] = madeAhead;
    state.counters["texts"] = texts;
    state.counters["texts_ahead"] = textsAhead;
    state.counters["draw_calls"] = calls;
}

// The first half second of each scene, made ahead as in BM_FirstFrame: its pop-ins and scale-ins
// (the finger's pulse, dialogs and buttons growing in from nothing, the finales) at 60 frames a
// second, the worker left to run between frames as it does in the game. The time is the
// longest of the 30 frames; `rasterised` counts the sprites those frames rasterised themselves.
void BM_Opening(benchmark::State& state) {
    Game* const found = ready(state);
    if (!found) return;
    Game& g = *found;
    const std::string name = kScenes[state.range(0)];
    int rasterised = 0, madeAhead = 0;
    for (auto _ : state) {
        engine::reset();
        g.renderer->clearCaches();
        instantiatePrefab("prefabs/AudioManager");
        instantiatePrefab("prefabs/AdManager");
        auto load = loadBehindLoading(state, g, name, true);
        if (!load) return;
        load->allowSceneActivation = true;
        double longest = 0;
        rasterised = madeAhead = 0;
        for (int f = 0; f < 30; ++f) {
            const double took = timedFrame(g);
            longest = std::max(longest, took);
            rasterised += g.renderer->stats().rasterised;
            madeAhead += g.renderer->stats().madeAhead;
            // The rest of the frame's 16.7 ms, when the worker makes what is asked for now.
            std::this_thread::sleep_for(std::chrono::duration<double>(std::max(0.0, 1.0 / 60 - took)));
        }
        state.SetIterationTime(longest);
    }
    state.SetLabel(name);
    state.counters["rasterised"] = rasterised;
    state.counters["made_ahead"] = madeAhead;
}
BENCHMARK(BM_Opening)->DenseRange(0, static_cast<int>(std::size(kScenes)) - 1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// The frame after a tap on a page of the level select's overview: sixty buttons made, their
// numbers and pictures drawn. "cold": nothing of the page drawn before (the worker held);
// "ahead": the overview ran until the worker was done.
void BM_PageTurn(benchmark::State& state) {
    Game* const found = ready(state);
    if (!found) return;
    Game& g = *found;
    const bool ahead = state.range(0) != 0;
    int rasterised = 0, texts = 0;
    for (auto _ : state) {
        engine::reset();
        g.renderer->clearCaches();
        render::clearLayerCache();
        game::resetDiffRunState();
        instantiatePrefab("prefabs/AudioManager");
        instantiatePrefab("prefabs/AdManager");
        scenes::activateNow("LevelSelect");
        step(*g.renderer);
        auto* select = world::findPath("Canvas/select")->getComponent<game::LevelSelectScript>();
        select->back();  // the overview
        step(*g.renderer);
        g.renderer->clearCaches();  // no page drawn before
        g.renderer->holdPictureWorker(!ahead);
        for (int i = 0; i < 40; ++i) step(*g.renderer);  // the file read half a second in
        workerDone(g, ahead);
        state.SetIterationTime(timedFrame(g, [&] { select->onBigLevelClick(0); }));
        rasterised = g.renderer->stats().rasterised;
        texts = g.renderer->stats().texts;
        g.renderer->holdPictureWorker(false);
    }
    state.SetLabel(ahead ? "ahead" : "cold");
    state.counters["rasterised"] = rasterised;
    state.counters["texts"] = texts;
}
BENCHMARK(BM_PageTurn)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// What making a texture from a finished picture costs the draw thread: a backdrop-sized
// picture (1280 × 720) and a prop-sized one (300 × 300), made, drawn once and read back.
void BM_TextureFromPicture(benchmark::State& state) {
    Game& g = game();
    if (!g.ok || !g.platform.realize()) {
        state.SkipWithError("no headless renderer");
        return;
    }
    const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
    SDL_FillRect(s, nullptr, 0x80402010u);
    SDL_Renderer* r = g.platform.renderer();
    for (auto _ : state) {
        SDL_Texture* t = SDL_CreateTextureFromSurface(r, s);
        SDL_Rect dst{0, 0, 4, 4};
        SDL_RenderCopy(r, t, nullptr, &dst);
        readOnePixel(g.platform);
        SDL_DestroyTexture(t);
    }
    SDL_FreeSurface(s);
}
BENCHMARK(BM_TextureFromPicture)->Args({1280, 720})->Args({300, 300})->Unit(benchmark::kMillisecond);

void scenesAndModes(benchmark::internal::Benchmark* b) {
    for (int i = 0; i < static_cast<int>(std::size(kScenes)); ++i)
        for (int mode : {0, 1}) b->Args({i, mode});
}

BENCHMARK(BM_FirstFrame)->Apply(scenesAndModes)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
