// Copies of a prefab in steady state: the frying scenes' oil pops, 15 a wave, each waiting a
// moment, playing its four frames and destroying itself. One iteration is one wave, spawned the
// way OilMachine spawns them, played until every pop of it is gone. Allocations are counted by
// replacing the global operator new of this program.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>

#include "support/alloc_counter.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/object.hpp"
#include "engine/core/random.hpp"
#include "engine/core/scene_loader.hpp"
#include "engine/core/world.hpp"
#include "engine/ui/ui.hpp"

namespace {

using namespace eng;

std::filesystem::path assetsDir() {
    return std::filesystem::path(__FILE__).parent_path().parent_path() / "assets";
}

struct Fryer {
    Object* oil = nullptr;
    Object* tpl = nullptr;
};

Fryer& fryer() {
    static Fryer f = [] {
        EngineConfig cfg;
        cfg.assetRoots = {assetsDir()};
        cfg.dataDir = std::filesystem::temp_directory_path() / "snackshack-prefab-bench";
        engine::init(cfg);
        random::seed(7);
        Fryer made;
        Object* canvas = Object::create("Canvas");
        canvas->addComponent<Canvas>();
        made.oil = Object::create("oil", canvas);
        // As in the frying scenes: the template is a copy of the prefab kept inactive in the scene.
        made.tpl = instantiatePrefab("prefabs/oil_pop", made.oil);
        made.tpl->setActive(false);
        return made;
    }();
    return f;
}

// One wave as OilMachine makes it, then the frames until the last pop of it is gone.
void wave(Fryer& f) {
    for (int i = 0; i < 15; ++i) {
        Object* pop = Object::instantiate(*f.tpl, f.oil);
        const int a = random::range(-50, 50);
        const float b = random::range(-10.0f, 10.0f);
        pop->transform().setLocalPosition(
            {static_cast<float>((i % 5) * 40 + a - 110), static_cast<float>(i * 5 + 20) + b, 0});
        pop->setActive(true);
    }
    // Each pop waits up to 1 s, then shows four frames 0.2 s apart: gone within 1.8 s.
    for (int frame = 0; frame < 120 && f.oil->childCount() > 1; ++frame) engine::step(1.0 / 60.0);
}

void BM_OilPopWaves(benchmark::State& state) {
    Fryer& f = fryer();
    for (int i = 0; i < 3; ++i) wave(f);  // warm: pools, caches, lists at their working size
    const uint64_t start = bench::allocations();
    for (auto _ : state) wave(f);
    const double allocs = static_cast<double>(bench::allocations() - start);
    state.counters["allocs/wave"] = allocs / static_cast<double>(state.iterations());
    state.counters["allocs/pop"] = allocs / (15.0 * static_cast<double>(state.iterations()));
}
BENCHMARK(BM_OilPopWaves)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
