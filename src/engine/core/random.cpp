/*
 * Draws integers and floats from two mt19937 generators, one for general use and one for shuffles.
 * Both are created on first use from a single clock seed and can be reseeded later. Integer and
 * float ranges both go through below, and mapSteps turns its integer result into a float.
 */
#include "engine/core/random.hpp"

#include <chrono>
#include <cmath>

namespace eng::random {
namespace {

// Spreads a 64-bit seed so nearby seeds (1, 2, 3) give unrelated streams.
uint64_t splitmix(uint64_t& state) {
    // The state advances through the reference, so consecutive calls give different words.
    uint64_t z = (state += 0x9e3779b97f4a7c15ull);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
}

void seedGenerator(std::mt19937& gen, uint64_t seed, uint64_t stream) {
    // Mixing in a stream constant lets one seed start the two generators differently.
    uint64_t state = seed ^ stream;
    uint64_t a = splitmix(state), b = splitmix(state);
    // seed_seq's mixing is fixed by the standard, so this is portable too.
    std::seed_seq seq{static_cast<uint32_t>(a), static_cast<uint32_t>(a >> 32),
                      static_cast<uint32_t>(b), static_cast<uint32_t>(b >> 32)};
    gen.seed(seq);
}

constexpr uint64_t kMainStream = 0;
constexpr uint64_t kShuffleStream = 0x5bd1e9955bd1e995ull;

uint64_t clockSeed() {
    auto wall = std::chrono::system_clock::now().time_since_epoch().count();
    auto mono = std::chrono::steady_clock::now().time_since_epoch().count();
    return static_cast<uint64_t>(wall) ^ (static_cast<uint64_t>(mono) << 17);
}

struct Generators {
    std::mt19937 main, shuffle;
    Generators() {
        uint64_t s = clockSeed();
        seedGenerator(main, s, kMainStream);
        seedGenerator(shuffle, s, kShuffleStream);
    }
};

Generators& generators() {
    static Generators g;
    return g;
}

// Unbiased integer in [0, s) for s >= 1, by multiply-and-reject (Lemire).
uint32_t below(std::mt19937& gen, uint32_t s) {
    // The high 32 bits are the result: with s = 6 and a draw of 3000000000, m is 18000000000 and
    // the high half is 4.
    uint64_t m = static_cast<uint64_t>(gen()) * s;
    auto low = static_cast<uint32_t>(m);
    if (low < s) {
        // This is 2^32 mod s, 4 for s = 6. Low halves beneath it are redrawn to remove bias; the
        // outer test avoids the division for most draws when s is small.
        uint32_t threshold = static_cast<uint32_t>(-s) % s;
        while (low < threshold) {
            m = static_cast<uint64_t>(gen()) * s;
            low = static_cast<uint32_t>(m);
        }
    }
    return static_cast<uint32_t>(m >> 32);
}

}  // namespace

int range(int min, int max) {
    // Returns without consuming a draw, and guarantees below a span of at least 1.
    if (max <= min) return min;
    // At most 2^32 - 1 (INT_MIN to INT_MAX), so it fits.
    auto span = static_cast<uint32_t>(static_cast<int64_t>(max) - min);
    return static_cast<int>(static_cast<int64_t>(min) + below(generators().main, span));
}

float range(float min, float max) {
    if (std::isnan(min) || std::isnan(max)) return min;
    if (min == max) return min;
    // The extra step makes both ends reachable.
    return detail::mapSteps(min, max, below(generators().main, detail::kUnitSteps + 1));
}

float value() {
    return range(0.0f, 1.0f);
}

void seed(uint64_t s) {
    seedGenerator(generators().main, s, kMainStream);
    seedShuffle(s);
}

std::mt19937& shuffleGenerator() {
    return generators().shuffle;
}

void seedShuffle(uint64_t s) {
    seedGenerator(generators().shuffle, s, kShuffleStream);
}

namespace detail {
float mapSteps(float min, float max, uint32_t k) {
    if (k >= kUnitSteps) return max;
    if (k == 0) return min;
    // Double keeps FLT_MAX - -FLT_MAX finite; the clamp keeps rounding inside the bounds.
    double t = static_cast<double>(k) / kUnitSteps;
    double v = static_cast<double>(min) + (static_cast<double>(max) - min) * t;
    // The bounds may arrive reversed, so they are ordered before clamping.
    double lo = std::fmin(min, max), hi = std::fmax(min, max);
    return static_cast<float>(std::fmin(std::fmax(v, lo), hi));
}
}  // namespace detail

}  // namespace eng::random
