// Preparing one difference-game level: its full picture and nine patches composed from our
// drawings, as the game screen needs them on the tap of a level button. Cold: every cache is
// dropped first (the sprite descriptions, the packs, the layers' pictures), as on the first
// visit to a level. At one pixel per unit (a 1280 × 720 screen) and at 1.5 (1920 × 1080).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/sprite.hpp"
#include "engine/render/sprites.hpp"
#include "engine/resources/resources.hpp"

namespace {

void prepare(int level, float scale, benchmark::State& state) {
    std::vector<std::uint8_t> px;
    int w, h;
    auto table = eng::res::json("data");
    if (!table) {
        state.SkipWithError("no level table");
        return;
    }
    std::vector<std::string> names;
    for (const auto& n : table->at("level").at(static_cast<size_t>(level)).at("filenames")) {
        if (names.size() == 9) break;
        names.push_back("Sprite/diff/target/" + n.get<std::string>());
    }
    std::string full = "Sprite/diff/target/full/lvl" + std::to_string(level + 201);
    for (auto _ : state) {
        state.PauseTiming();
        eng::res::clearCache();
        eng::render::clearLayerCache();
        state.ResumeTiming();
        bool ok = eng::render::pixelsOf(eng::Sprite::load(full), scale, px, w, h);
        for (const auto& n : names) ok = eng::render::pixelsOf(eng::Sprite::load(n), scale, px, w, h) && ok;
        if (!ok) state.SkipWithError("a picture could not be drawn");
        benchmark::DoNotOptimize(px.data());
    }
}

void BM_PrepareLevel(benchmark::State& state) {
    prepare(static_cast<int>(state.range(0)), static_cast<float>(state.range(1)) / 100.0f, state);
}
// Level 1 (beach, big things) and level 233 (the busiest pictures); scale in hundredths.
BENCHMARK(BM_PrepareLevel)->Args({0, 100})->Args({232, 100})->Args({232, 150})->Unit(benchmark::kMillisecond);

// The same with the layer cache warm: a level played again in the same run.
void BM_PrepareLevelWarm(benchmark::State& state) {
    std::vector<std::uint8_t> px;
    int w, h;
    std::string full = "Sprite/diff/target/full/lvl" + std::to_string(232 + 201);
    for (auto _ : state) {
        bool ok = eng::render::pixelsOf(eng::Sprite::load(full), 1.0f, px, w, h);
        if (!ok) state.SkipWithError("the picture could not be drawn");
        benchmark::DoNotOptimize(px.data());
    }
}
BENCHMARK(BM_PrepareLevelWarm)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    eng::res::setRoots({SS_ASSETS_DIR});
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
