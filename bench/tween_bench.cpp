// Tween costs: updating many plain-float tweens, creating them in steady state, updating
// sequences, and the same float workload through tweeny for comparison. Allocations are counted
// by replacing the global operator new of this program.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <vector>

#include <tweeny/tweeny.h>

#include "support/alloc_counter.hpp"
#include "engine/tween/tween.hpp"

namespace {

namespace tw = eng::tw;
constexpr float kDt = 1.0f / 60.0f;
constexpr int kFloatTweens = 64000;
// Long enough that nothing finishes while a benchmark runs.
constexpr float kLong = 1.0e6f;
// tweeny keeps durations in 16 bits of milliseconds: its longest that still run the whole time.
constexpr int kTweenyLongMs = 60000;

// Counters shared by every benchmark: allocations per iteration and per unit of work.
struct AllocWindow {
    uint64_t start = bench::allocations();
    void report(benchmark::State& state, double unitsPerIteration, const char* perUnit) {
        const double allocs = static_cast<double>(bench::allocations() - start);
        const double its = static_cast<double>(state.iterations());
        state.counters["allocs/iter"] = allocs / its;
        state.counters[perUnit] = allocs / (its * unitsPerIteration);
    }
};

void perItem(benchmark::State& state, double itemsPerIteration) {
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * itemsPerIteration));
    // Time per item (per tween, per sequence...), printed with its unit.
    state.counters["per_item"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * itemsPerIteration,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// One update of 64,000 running to(float*) tweens; per_item is the cost per tween.
void BM_Tween_UpdateFloats(benchmark::State& state) {
    tw::reset();
    std::vector<float> values(kFloatTweens, 0.0f);
    for (int i = 0; i < kFloatTweens; ++i)
        tw::to(&values[i], static_cast<float>(i % 100), kLong + static_cast<float>(i));
    tw::update(kDt);  // the frame they were made in
    tw::update(kDt);  // first advancing update captures start values
    AllocWindow allocs;
    for (auto _ : state) {
        tw::update(kDt);
        benchmark::DoNotOptimize(values.data());
        benchmark::ClobberMemory();
    }
    allocs.report(state, kFloatTweens, "allocs/tween");
    perItem(state, kFloatTweens);
    tw::reset();
}
BENCHMARK(BM_Tween_UpdateFloats)->Unit(benchmark::kMicrosecond);

// The same float workload through tweeny: step 64,000 tweens by one 60 fps frame (in ms).
void BM_Tweeny_UpdateFloats(benchmark::State& state) {
    using T = tweeny::tween<float>;
    std::vector<T> tweens;
    tweens.reserve(kFloatTweens);
    std::vector<float> values(kFloatTweens, 0.0f);
    for (int i = 0; i < kFloatTweens; ++i)
        tweens.push_back(tweeny::from(0.0f)
                             .to(static_cast<float>(i % 100))
                             .during(kTweenyLongMs + i % 5000)
                             .via(tweeny::easing::quadraticOut));
    AllocWindow allocs;
    for (auto _ : state) {
        for (int i = 0; i < kFloatTweens; ++i) values[i] = tweens[i].step(16);
        benchmark::DoNotOptimize(values.data());
        benchmark::ClobberMemory();
    }
    allocs.report(state, kFloatTweens, "allocs/tween");
    perItem(state, kFloatTweens);
}
BENCHMARK(BM_Tweeny_UpdateFloats)->Unit(benchmark::kMicrosecond);

// Looping floats, ours and tweeny's in turns in every iteration, so the machine's load falls on
// both alike: 64,000 tweens of one second (OutQuad) looping forever, restart (0), yoyo (1) or
// incremental (2). tweeny has no loops of its own: it is turned around the cheapest way its
// interface allows (for incremental, as for restart: it cannot carry on from where it ended).
void BM_LoopingFloats_Paired(benchmark::State& state) {
    const bool yoyo = state.range(0) == 1;
    const tw::LoopType type = state.range(0) == 0   ? tw::LoopType::Restart
                              : state.range(0) == 1 ? tw::LoopType::Yoyo
                                                    : tw::LoopType::Incremental;
    tw::reset();
    std::vector<float> ours(kFloatTweens, 0.0f), theirs(kFloatTweens, 0.0f);
    for (int i = 0; i < kFloatTweens; ++i)
        tw::to(&ours[i], static_cast<float>(i % 100), 1.0f)
            .setEase(tw::Ease::OutQuad)
            .setLoops(-1, type);
    using T = tweeny::tween<float>;
    std::vector<T> tweens;
    tweens.reserve(kFloatTweens);
    for (int i = 0; i < kFloatTweens; ++i)
        tweens.push_back(
            tweeny::from(0.0f).to(static_cast<float>(i % 100)).during(1000).via(tweeny::easing::quadraticOut));
    for (int f = 0; f < 90; ++f) tw::update(kDt);  // every tween past its first pass
    AllocWindow allocs;
    double oursNs = 0, theirsNs = 0;
    using Clock = std::chrono::steady_clock;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        tw::update(kDt);
        benchmark::DoNotOptimize(ours.data());
        benchmark::ClobberMemory();
        const auto t1 = Clock::now();
        for (int i = 0; i < kFloatTweens; ++i) {
            T& t = tweens[i];
            theirs[i] = t.step(16);
            const float p = t.progress();
            if (yoyo) {
                if (p >= 1.0f && t.direction() > 0)
                    t.backward();
                else if (p <= 0.0f && t.direction() < 0)
                    t.forward();
            } else if (p >= 1.0f) {
                t.seek(0.0f, true);
            }
        }
        benchmark::DoNotOptimize(theirs.data());
        benchmark::ClobberMemory();
        const auto t2 = Clock::now();
        oursNs += std::chrono::duration<double, std::nano>(t1 - t0).count();
        theirsNs += std::chrono::duration<double, std::nano>(t2 - t1).count();
    }
    allocs.report(state, kFloatTweens, "allocs/tween");
    const double n = static_cast<double>(state.iterations()) * kFloatTweens;
    state.counters["ours_ns/tween"] = oursNs / n;
    state.counters["tweeny_ns/tween"] = theirsNs / n;
    state.counters["tweeny/ours"] = theirsNs / oursNs;
    tw::reset();
}
BENCHMARK(BM_LoopingFloats_Paired)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

// Steady-state churn: make a float tween and kill it, with 64,000 others running.
void BM_Tween_CreateKill(benchmark::State& state) {
    tw::reset();
    std::vector<float> values(kFloatTweens + 1, 0.0f);
    for (int i = 0; i < kFloatTweens; ++i) tw::to(&values[i], 1.0f, kLong);
    tw::update(kDt);
    float* x = &values[kFloatTweens];
    for (int i = 0; i < 1000; ++i) tw::to(x, 1.0f, 1.0f).kill();  // warm the free list
    AllocWindow allocs;
    for (auto _ : state) {
        tw::Tween t = tw::to(x, 1.0f, 1.0f);
        benchmark::DoNotOptimize(t);
        t.kill();
    }
    allocs.report(state, 1, "allocs/tween");
    perItem(state, 1);
    tw::reset();
}
BENCHMARK(BM_Tween_CreateKill);

// Churn with a callback whose capture is 40 bytes (a few references, handles and numbers, as
// the game's onComplete lambdas hold): more than std::function keeps in place.
void BM_Tween_CreateKillCallback40(benchmark::State& state) {
    tw::reset();
    std::vector<float> values(kFloatTweens + 1, 0.0f);
    for (int i = 0; i < kFloatTweens; ++i) tw::to(&values[i], 1.0f, kLong);
    tw::update(kDt);
    float* x = &values[kFloatTweens];
    int fired = 0;
    struct Capture {
        int* fired;
        float* x;
        uint64_t token;
        double at;
        float a, b;
    };
    static_assert(sizeof(Capture) == 40);
    auto make = [&](uint64_t i) {
        const Capture c{&fired, x, i, 0.5 * static_cast<double>(i), 1.0f, 2.0f};
        return tw::to(x, 1.0f, 1.0f).onComplete([c] { *c.fired += c.a > c.b ? 1 : 0; });
    };
    for (uint64_t i = 0; i < 1000; ++i) make(i).kill();  // warm the free list
    AllocWindow allocs;
    uint64_t i = 0;
    for (auto _ : state) {
        // kill() has effects of its own: nothing here can be optimised away. (DoNotOptimize on
        // the handle made g++ 12 read a stale copy of it in this loop.)
        make(++i).kill();
    }
    allocs.report(state, 1, "allocs/tween");
    perItem(state, 1);
    tw::reset();
}
BENCHMARK(BM_Tween_CreateKillCallback40);

// Churn as a game does it: a batch made in one frame, played a frame, then killed.
void BM_Tween_CreateBatchUpdateKill(benchmark::State& state) {
    constexpr int kBatch = 1000;
    tw::reset();
    std::vector<float> values(kBatch, 0.0f);
    std::vector<tw::Tween> handles(kBatch);
    auto round = [&] {
        for (int i = 0; i < kBatch; ++i) handles[i] = tw::to(&values[i], 1.0f, 0.5f);
        tw::update(kDt);
        tw::update(kDt);
        for (tw::Tween& t : handles) t.kill();
    };
    round();  // warm the pool
    AllocWindow allocs;
    for (auto _ : state) round();
    allocs.report(state, kBatch, "allocs/tween");
    perItem(state, kBatch);
    tw::reset();
}
BENCHMARK(BM_Tween_CreateBatchUpdateKill)->Unit(benchmark::kMicrosecond);

// One update of 1,000 looping sequences of 4 float steps; per_item is the cost per sequence.
void BM_Tween_UpdateSequences(benchmark::State& state) {
    constexpr int kSequences = 1000;
    tw::reset();
    std::vector<float> values(kSequences * 2, 0.0f);
    for (int i = 0; i < kSequences; ++i) {
        float* a = &values[2 * i];
        float* b = &values[2 * i + 1];
        tw::sequence()
            .append(tw::to(a, 1.0f, 0.25f))
            .append(tw::to(b, 1.0f, 0.25f))
            .append(tw::by(a, -1.0f, 0.25f))
            .append(tw::to(b, 0.0f, 0.25f))
            .setLoops(-1);
    }
    tw::update(kDt);
    for (int i = 0; i < 120; ++i) tw::update(kDt);  // every step has started and looped once
    AllocWindow allocs;
    for (auto _ : state) {
        tw::update(kDt);
        benchmark::DoNotOptimize(values.data());
        benchmark::ClobberMemory();
    }
    allocs.report(state, kSequences, "allocs/sequence");
    perItem(state, kSequences);
    tw::reset();
}
BENCHMARK(BM_Tween_UpdateSequences)->Unit(benchmark::kMicrosecond);

// Three-component accessor tweens, the shape transform adapters use.
void BM_Tween_UpdateAccessors(benchmark::State& state) {
    constexpr int kCount = 10000;
    struct V3 {
        float v[3];
    };
    tw::reset();
    std::vector<V3> values(kCount, V3{{0, 0, 0}});
    tw::Accessor a;
    a.get = [](void* c, float* out) {
        const V3* p = static_cast<V3*>(c);
        out[0] = p->v[0];
        out[1] = p->v[1];
        out[2] = p->v[2];
    };
    a.set = [](void* c, const float* in) {
        V3* p = static_cast<V3*>(c);
        p->v[0] = in[0];
        p->v[1] = in[1];
        p->v[2] = in[2];
    };
    a.alive = [](void*, uint64_t token) { return token != 0; };
    a.token = 1;
    a.components = 3;
    const float end[3] = {1, 2, 3};
    for (int i = 0; i < kCount; ++i) {
        a.ctx = &values[i];
        tw::to(a, end, kLong);
    }
    tw::update(kDt);
    tw::update(kDt);
    AllocWindow allocs;
    for (auto _ : state) {
        tw::update(kDt);
        benchmark::DoNotOptimize(values.data());
        benchmark::ClobberMemory();
    }
    allocs.report(state, kCount, "allocs/tween");
    perItem(state, kCount);
    tw::reset();
}
BENCHMARK(BM_Tween_UpdateAccessors)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
