// Fill rate of the real scenes at 1280 × 720, each at its busiest moment: the scene is played
// headless by its playthrough script (or left to run), a picture every 0.1 s of game time is
// drawn and the one with the most pixels to fill (the quads' bounding boxes, everything
// blended) is the moment measured; the scene is then played again to that frame.
//
// Fill/<scene>/<renderer>: Renderer::drawFrame plus a one-pixel read-back, fill saving on
// (opaque quads unblended, hidden ones left out, the frame forced to be drawn in full), paired
// frame by frame with fill saving off (every quad blended, as before it existed): the reported
// time is the saving one, "plain_ms" the other, "p99_ms"/"max_ms" over the iterations; also
// paired, "rect_ms": fill saving with opaque interiors off (a partly transparent picture hides
// what lies under it only within its one largest opaque rectangle).
// On the software renderer also "copies_off_ms": fill saving without its copies made at the
// quads' size (SDL's own scaled copies, as before them), and "anew_ms": with every copy made
// for the frame (as when everything on the screen moved since the last one).
// Unchanged/<scene>/<renderer>: the same frame asked for again with nothing changed.
// Played/<scene>/<renderer>: the scene played on from its busiest moment, each of the next 60
// frames drawn as it comes (drawFrame plus a one-pixel read-back, the game's step not timed), in
// three plays from the same start: everything blended and drawn ("plain_ms"), fill saving with
// each frame drawn in full ("full_ms"), and as the game draws them, only what changed repainted
// (the reported time; "repainted" is the share of the target's pixels repainted). A fourth play
// repaints without the software renderer's copies ("copies_off_ms", "_mean_ms"), on OpenGL
// without the opaque pictures' blits ("blit_off_ms", "_mean_ms").
// Fill/*/opengl also draws each frame without those blits, in turns ("blit_off_ms"; "blits":
// the quads or pieces copied).
//
// Copy/<renderer>: what a window keeping its frame in a texture would pay on top: a screen-size
// target texture copied one to one onto the output, nearest, unblended, plus the read-back.
// Copy/opengl is SDL's copy (a textured draw), Copy/opengl-blit the framebuffer blit the
// renderer uses instead (render/frame_copy.hpp).
//
// Run with LP_NUM_THREADS=2 for a two-core machine without a GPU.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/script.hpp"
#include "engine/audio/audio.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/scene_loader.hpp"
#include "engine/core/scenes.hpp"
#include "engine/host/desktop_host.hpp"
#include "engine/physics/physics.hpp"
#include "engine/render/frame_copy.hpp"
#include "engine/render/platform.hpp"
#include "engine/render/renderer.hpp"
#include "engine/resources/resources.hpp"
#include "engine/time/clock.hpp"
#include "engine/ui/event_system.hpp"

namespace {

using namespace eng;
namespace fs = std::filesystem;

struct Case {
    const char* scene;   // the scene measured
    const char* start;   // where the run starts
    const char* script;  // tests/scripts file, or none
    double seconds;
    unsigned long long seed;
};

const Case kCases[] = {
    {"Main", "Main", "", 6, 7},
    {"ChooseFoodType", "ChooseFoodType", "", 6, 7},
    {"Fries_1", "Fries_1", "fries_1.script", 20, 7},
    {"Fries_2", "Fries_2", "fries_2.script", 62, 7},
    {"Fries_3", "Fries_3", "fries_3.script", 23, 7},
    {"Hotdog_1", "Hotdog_1", "hotdog_1.script", 40, 7},
    {"Hotdog_2", "Hotdog_2", "hotdog_2.script", 30, 7},
    {"Hotdog_3", "Hotdog_3", "hotdog_3.script", 30, 7},
    {"Hotdog_4", "Hotdog_4", "hotdog_4.script", 12, 7},
    {"Hotdog_5", "Hotdog_5", "hotdog_5.script", 6, 7},
    {"Wing_1", "Wing_1", "wings_1.script", 30, 7},
    {"Wing_2", "Wing_2", "wings_2.script", 22, 7},
    {"Wing_3", "Wing_3", "wings_3.script", 24, 7},
    {"Wing_4", "Wing_4", "wings_4.script", 8, 7},
    {"Wing_5", "Wing_5", "wings_5.script", 4, 7},
    {"LevelSelect", "LevelSelect", "diff_win.script", 18, 3},
    {"DiffGame", "LevelSelect", "diff_win.script", 18, 3},
};

constexpr double kStep = 1.0 / 60.0;
constexpr int kSampleEvery = 6;
constexpr int kPlayed = 60;

// The game as the executable runs it headless, minus the command line.
struct Game {
    render::Platform platform;
    std::unique_ptr<render::Renderer> renderer;
    std::unique_ptr<app::ScriptPlayer> player;
    std::unique_ptr<ui::EventSystem> events;
    std::unique_ptr<host::MessagePump> messages;
    std::unique_ptr<physics::PhysicsSystem> physics;
    std::unique_ptr<audio::AudioSystem> sound;
    int mode = -1;  // 0 OpenGL, 1 software
    int prepared = -1;
    int frame = 0;
    long long fill = 0;
    fs::path data;

    bool use(int m) {
        if (mode == m) return true;
        if (renderer) renderer->clearCaches();
        render::PlatformConfig pc;
        pc.headless = true;
        pc.software = m == 1;
        if (!platform.open(pc)) return false;
        if (m == 0 && platform.software()) return false;
        if (!renderer) {
            renderer = std::make_unique<render::Renderer>(platform);
            audio::open(true);
        }
        mode = m;
        return true;
    }

    void stop() {
        if (renderer) renderer->clearCaches();
        for (System* s : std::initializer_list<System*>{player.get(), messages.get(), events.get(),
                                                        physics.get(), sound.get(), renderer.get()})
            if (s) engine::removeSystem(s);
        engine::reset();
        player.reset();
        events.reset();
        physics.reset();
        sound.reset();
        if (!data.empty()) fs::remove_all(data);
    }

    void start(const Case& c) {
        stop();
        data = fs::temp_directory_path() / ("snackshack-fill-bench-" + std::to_string(::getpid()));
        fs::remove_all(data);
        fs::create_directories(data);
        EngineConfig cfg;
        cfg.assetRoots = {SS_ASSETS_DIR, SS_GENERATED_DIR};
        cfg.dataDir = data;
        cfg.seeded = true;
        cfg.seed = c.seed;
        engine::init(cfg);
        host::setCurrent(std::make_shared<host::DesktopHost>(host::DesktopConfig{}));
        std::vector<app::ScriptEvent> script;
        if (*c.script) {
            std::ifstream in(std::string(SS_TEST_SCRIPTS) + "/" + c.script);
            std::string error;
            if (!app::parseScript(in, script, error))
                std::fprintf(stderr, "fill_bench: %s: %s\n", c.script, error.c_str());
        }
        player = std::make_unique<app::ScriptPlayer>(std::move(script));
        messages = std::make_unique<host::MessagePump>();
        events = std::make_unique<ui::EventSystem>();
        physics = std::make_unique<physics::PhysicsSystem>();
        sound = std::make_unique<audio::AudioSystem>();
        for (System* s : std::initializer_list<System*>{player.get(), messages.get(), events.get(),
                                                        physics.get(), sound.get(), renderer.get()})
            engine::addSystem(s);
        const auto& list = scenes::buildList();
        if (!list.empty() && list.front() != c.start) {
            auto build = res::json("build");
            if (build && build->contains("persistent"))
                for (auto& p : (*build)["persistent"])
                    if (p.is_string()) instantiatePrefab(p.get<std::string>());
        }
        scenes::load(c.start);
    }

    // Plays the case to its busiest moment.
    bool prepare(int index) {
        if (prepared == index) return true;
        const Case& c = kCases[index];
        start(c);
        const int frames = static_cast<int>(c.seconds / kStep);
        int best = -1;
        long long most = -1;
        renderer->setFillSaving(false);
        for (int f = 1; f <= frames && !engine::quitRequested(); ++f) {
            engine::step(kStep);
            if (f % kSampleEvery || scenes::activeName() != c.scene) continue;
            renderer->drawFrame();
            if (renderer->stats().fill > most) {
                most = renderer->stats().fill;
                best = f;
            }
        }
        if (best < 0) return false;
        start(c);
        for (int f = 1; f <= best; ++f) engine::step(kStep);
        renderer->setFillSaving(true);
        prepared = index;
        frame = best;
        fill = most;
        return scenes::activeName() == c.scene;
    }

    // Back to the busiest moment of the case prepared last.
    void replay() {
        start(kCases[prepared]);
        for (int f = 1; f <= frame; ++f) engine::step(kStep);
    }

    void sync() {
        Uint32 px;
        SDL_Rect one{0, 0, 1, 1};
        SDL_RenderReadPixels(platform.renderer(), &one, SDL_PIXELFORMAT_RGBA32, &px, 4);
        benchmark::DoNotOptimize(px);
    }
};

Game& game() {
    static Game g;
    return g;
}

bool setUp(benchmark::State& state, int index, int mode) {
    Game& g = game();
    if (!g.use(mode)) {
        state.SkipWithError("renderer unavailable");
        return false;
    }
    if (!g.prepare(index)) {
        state.SkipWithError("the scene was never reached");
        return false;
    }
    state.SetLabel("t=" + std::to_string(g.frame * kStep).substr(0, 5) + "s");
    return true;
}

double percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size())))];
}

void BM_Fill(benchmark::State& state, int index, int mode) {
    if (!setUp(state, index, mode)) return;
    Game& g = game();
    render::Renderer& r = *g.renderer;
    auto draw = [&](bool saving, bool interiors = true) {
        r.setFillSaving(saving);
        r.setOpaqueInteriors(interiors);
        r.invalidate();
        r.drawFrame();
        g.sync();
    };
    const bool software = mode == 1;
    using Clock = std::chrono::steady_clock;
    auto timed = [](auto&& f) {
        auto t0 = Clock::now();
        f();
        return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    };
    // The software renderer's copies: off (SDL's own scaled copies, as before them), and made
    // anew for the frame (every quad moved since the last one).
    auto without = [&] {
        r.setSoftwareCopies(false);
        const double ms = timed([&] { draw(true); });
        r.setSoftwareCopies(true);
        return ms;
    };
    auto fresh = [&] {
        r.setSoftwareCopies(false);
        r.setSoftwareCopies(true);
        return timed([&] { draw(true); });
    };
    // OpenGL: the opaque pictures drawn, not copied by blits.
    auto drawn = [&] {
        r.setOpaqueBlit(false);
        const double ms = timed([&] { draw(true); });
        r.setOpaqueBlit(true);
        return ms;
    };
    for (int i = 0; i < 5; ++i) {
        draw(false);
        draw(true, false);
        draw(true);
        if (software) without();
        else drawn();
    }
    std::vector<double> saving, plain, before, anew, rect, unblitted;
    saving.reserve(4096);
    plain.reserve(4096);
    render::FrameStats on, off, made, whole;
    for (auto _ : state) {
        plain.push_back(timed([&] { draw(false); }));
        off = r.stats();
        rect.push_back(timed([&] { draw(true, false); }));
        whole = r.stats();
        if (software) {
            before.push_back(without());
            anew.push_back(fresh());
            made = r.stats();
        } else {
            unblitted.push_back(drawn());
        }
        saving.push_back(timed([&] { draw(true); }));
        on = r.stats();
        state.SetIterationTime(saving.back() / 1000);
    }
    if (software) {
        state.counters["copies_off_ms"] = percentile(before, 0.5);
        state.counters["anew_ms"] = percentile(anew, 0.5);
        state.counters["anew_p99_ms"] = percentile(anew, 0.99);
        state.counters["copied"] = on.copied;
        state.counters["copies_made"] = made.copiesMade;
    } else {
        state.counters["blit_off_ms"] = percentile(unblitted, 0.5);
        state.counters["blit_off_p99_ms"] = percentile(unblitted, 0.99);
        state.counters["blits"] = on.blits;
    }
    state.counters["plain_ms"] = percentile(plain, 0.5);
    state.counters["plain_p99_ms"] = percentile(plain, 0.99);
    state.counters["rect_ms"] = percentile(rect, 0.5);
    state.counters["rect_p99_ms"] = percentile(rect, 0.99);
    state.counters["Mpx_rect"] = static_cast<double>(whole.fill) / 1e6;
    state.counters["p99_ms"] = percentile(saving, 0.99);
    state.counters["max_ms"] = *std::max_element(saving.begin(), saving.end());
    state.counters["quads"] = off.quads;
    state.counters["Mpx_plain"] = static_cast<double>(off.fill) / 1e6;
    state.counters["Mpx"] = static_cast<double>(on.fill) / 1e6;
    state.counters["opaque"] = on.opaque;
    state.counters["hidden"] = on.hidden;
    state.counters["cut"] = on.cut;
    state.counters["exact"] = on.exact;
    state.counters["calls"] = on.drawCalls;
}

void BM_Unchanged(benchmark::State& state, int index, int mode) {
    if (!setUp(state, index, mode)) return;
    Game& g = game();
    render::Renderer& r = *g.renderer;
    r.setFillSaving(true);
    r.invalidate();
    r.drawFrame();
    g.sync();
    int drawn = 0;
    for (auto _ : state) {
        r.drawFrame();
        g.sync();
        drawn += r.stats().unchanged ? 0 : 1;
    }
    state.counters["redrawn"] = drawn;
}

void BM_Played(benchmark::State& state, int index, int mode) {
    if (!setUp(state, index, mode)) return;
    Game& g = game();
    render::Renderer& r = *g.renderer;
    using Clock = std::chrono::steady_clock;
    // A fourth play: repainting without the software renderer's copies, or on OpenGL without the
    // opaque pictures' blits.
    std::vector<double> times[4];
    for (auto& t : times) t.reserve(4096);
    long long repainted = 0, target = 0;
    bool first = true;
    const int plays = 4;
    for (auto _ : state) {
        double mine = 0;
        for (int m = 0; m < plays; ++m) {
            // The first iteration starts where setUp left the game.
            if (!first) g.replay();
            first = false;
            r.setFillSaving(m != 0);
            r.setSoftwareCopies(m != 3);
            r.setOpaqueBlit(m != 3);
            r.invalidate();
            r.drawFrame();
            g.sync();
            for (int f = 0; f < kPlayed; ++f) {
                engine::step(kStep);
                if (m == 1) r.invalidate();
                const auto t0 = Clock::now();
                r.drawFrame();
                g.sync();
                const double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
                times[m].push_back(ms);
                if (m == 2) {
                    mine += ms;
                    repainted += r.stats().unchanged ? 0 : r.stats().repainted;
                    target += static_cast<long long>(g.platform.width()) * g.platform.height();
                }
            }
        }
        state.SetIterationTime(mine / kPlayed / 1000);
    }
    // The game has moved on: back to the busiest moment for what is measured next.
    g.replay();
    r.setFillSaving(true);
    r.setSoftwareCopies(true);
    r.setOpaqueBlit(true);
    {
        const std::string off = mode == 1 ? "copies_off" : "blit_off";
        state.counters[off + "_ms"] = percentile(times[3], 0.5);
        state.counters[off + "_p99_ms"] = percentile(times[3], 0.99);
        double sum = 0;
        for (double t : times[3]) sum += t;
        state.counters[off + "_mean_ms"] = times[3].empty() ? 0 : sum / static_cast<double>(times[3].size());
    }
    state.counters["plain_ms"] = percentile(times[0], 0.5);
    state.counters["full_ms"] = percentile(times[1], 0.5);
    state.counters["median_ms"] = percentile(times[2], 0.5);
    state.counters["p99_ms"] = percentile(times[2], 0.99);
    state.counters["max_ms"] = *std::max_element(times[2].begin(), times[2].end());
    state.counters["full_p99_ms"] = percentile(times[1], 0.99);
    state.counters["repainted"] = target ? static_cast<double>(repainted) / static_cast<double>(target) : 0;
}

void BM_Copy(benchmark::State& state, int mode, bool blit) {
    Game& g = game();
    if (!g.use(mode) || !g.platform.realize()) {
        state.SkipWithError("renderer unavailable");
        return;
    }
    SDL_Renderer* sdl = g.platform.renderer();
    const int w = g.platform.width(), h = g.platform.height();
    SDL_Texture* frame = SDL_CreateTexture(sdl, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_TARGET, w, h);
    if (!frame) {
        state.SkipWithError("no target texture");
        return;
    }
    SDL_SetTextureBlendMode(frame, SDL_BLENDMODE_NONE);
    SDL_SetTextureScaleMode(frame, SDL_ScaleModeNearest);
    render::detail::FrameCopy copy;
    if (blit && !copy.adopt(sdl, frame, w, h)) {
        SDL_DestroyTexture(frame);
        state.SkipWithError("no framebuffer blit here");
        return;
    }
    // Adopting makes the texture's storage anew: drawn into after it.
    SDL_SetRenderTarget(sdl, frame);
    SDL_SetRenderDrawColor(sdl, 200, 120, 40, 255);
    SDL_RenderClear(sdl);
    SDL_SetRenderTarget(sdl, nullptr);
    for (auto _ : state) {
        if (blit)
            copy.present(sdl);
        else
            SDL_RenderCopy(sdl, frame, nullptr, nullptr);
        g.sync();
    }
    copy.release();
    SDL_DestroyTexture(frame);
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    const char* modes[] = {"opengl", "software"};
    for (int i = 0; i < static_cast<int>(std::size(kCases)); ++i)
        for (int m = 0; m < 2; ++m) {
            std::string name = std::string(kCases[i].scene) + "/" + modes[m];
            benchmark::RegisterBenchmark(("Fill/" + name).c_str(), BM_Fill, i, m)
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark(("Unchanged/" + name).c_str(), BM_Unchanged, i, m)
                ->Unit(benchmark::kMicrosecond);
            benchmark::RegisterBenchmark(("Played/" + name).c_str(), BM_Played, i, m)
                ->UseManualTime()
                ->Iterations(3)
                ->Unit(benchmark::kMillisecond);
        }
    for (int m = 0; m < 2; ++m)
        benchmark::RegisterBenchmark((std::string("Copy/") + modes[m]).c_str(), BM_Copy, m, false)
            ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Copy/opengl-blit", BM_Copy, 0, true)->Unit(benchmark::kMillisecond);
    benchmark::RunSpecifiedBenchmarks();
    game().stop();
    benchmark::Shutdown();
    return 0;
}
