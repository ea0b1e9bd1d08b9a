// The difference game's own costs, logic only (no drawing): a frame of a level in play with
// eight differences found (sixteen stars twinkling, their frames, a wrong tap's cross), a tap
// walking the hit rectangles, opening a level's screen (scene, nine patches, hit rectangles)
// and opening the level select on a page of 60 buttons. Allocations are counted by replacing
// the global operator new of this program.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>

#include "support/alloc_counter.hpp"
#include "diffgame/diff_game.hpp"
#include "diffgame/level_select.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/log.hpp"
#include "engine/core/object.hpp"
#include "engine/core/scenes.hpp"
#include "engine/core/world.hpp"
#include "engine/resources/resources.hpp"
#include "engine/store/key_store.hpp"
#include "engine/ui/screen.hpp"
#include "shell/settings.hpp"

namespace {

namespace fs = std::filesystem;
constexpr double kDt = 1.0 / 60.0;

// The real assets and levels, a throw-away data folder, level 1 chosen.
void setUpGame() {
    static bool once = [] {
        eng::log::setQuiet(true);
        eng::res::setRoots({fs::path(__FILE__).parent_path().parent_path() / "assets"});
        eng::scenes::loadBuildList();
        auto data = fs::temp_directory_path() / "snackshack-diffgame-bench";
        fs::create_directories(data);
        eng::keyStore().open(data);
        eng::screen::setSize(1280, 720);
        return true;
    }();
    (void)once;
    eng::engine::reset();
    game::resetDiffRunState();
    game::Settings::current_level = 0;
}

game::DiffGameScript* openLevel() {
    eng::scenes::activateNow("DiffGame");
    eng::engine::step(kDt);
    eng::Object* g = eng::world::findPath("Canvas/game");
    return g ? g->getComponent<game::DiffGameScript>() : nullptr;
}

void countAllocations(benchmark::State& state, uint64_t start) {
    state.counters["allocs/iter"] =
        static_cast<double>(bench::allocations() - start) / static_cast<double>(state.iterations());
}

// Level 1 open with eight of its differences found; null (the benchmark skipped) without one.
game::DiffGameScript* levelWithEightFound(benchmark::State& state) {
    setUpGame();
    game::DiffGameScript* g = openLevel();
    if (!g || !g->ready()) {
        state.SkipWithError("no playable level 1");
        return nullptr;
    }
    for (int i = 0; i < 8; ++i)
        g->tapAt(*g->leftImage, g->rects[static_cast<size_t>(i)].x, g->rects[static_cast<size_t>(i)].y);
    return g;
}

void BM_DiffGame_FrameInPlay(benchmark::State& state) {
    game::DiffGameScript* g = levelWithEightFound(state);
    if (!g) return;
    eng::Object& left = *g->leftImage;
    g->tapAt(left, -284, 319);
    eng::engine::runFrames(120, kDt);  // every star has blinked a few times
    uint64_t start = bench::allocations();
    for (auto _ : state) eng::engine::step(kDt);
    countAllocations(state, start);
}
BENCHMARK(BM_DiffGame_FrameInPlay)->Unit(benchmark::kMicrosecond);

void BM_DiffGame_TapOnAFoundDifference(benchmark::State& state) {
    game::DiffGameScript* g = levelWithEightFound(state);
    if (!g) return;
    eng::Object& left = *g->leftImage;
    const eng::Rect& r = g->rects[7];  // the walk passes the seven before it
    uint64_t start = bench::allocations();
    for (auto _ : state) g->tapAt(left, r.x, r.y);
    countAllocations(state, start);
}
BENCHMARK(BM_DiffGame_TapOnAFoundDifference);

void BM_DiffGame_OpenALevel(benchmark::State& state) {
    setUpGame();
    openLevel();  // the level table is read once a run
    for (auto _ : state) {
        game::DiffGameScript* g = openLevel();
        benchmark::DoNotOptimize(g);
    }
}
BENCHMARK(BM_DiffGame_OpenALevel)->Unit(benchmark::kMicrosecond);

void BM_LevelSelect_OpenAPage(benchmark::State& state) {
    setUpGame();
    eng::keyStore().setInt("current_level", 30);
    eng::scenes::activateNow("LevelSelect");  // the level table is read once a run
    for (auto _ : state) {
        eng::scenes::activateNow("LevelSelect");
        eng::engine::step(kDt);
    }
}
BENCHMARK(BM_LevelSelect_OpenAPage)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
