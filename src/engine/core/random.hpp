#pragma once
// Game randomness. Every draw is made with explicit arithmetic on std::mt19937 output (whose
// sequence the standard fixes), never std::uniform_*_distribution, so a seed replays the same
// run with any standard library. Unseeded runs seed from the clock. Main thread only.
#include <cstdint>
#include <random>

namespace eng::random {

// Uniform in [min, max); max <= min returns min.
int range(int min, int max);
// Uniform in [min, max], both ends included; the order of the bounds does not matter.
float range(float min, float max);
// Uniform in [0, 1].
float value();

// Reseeds both generators (the main one and the shuffle one) for a reproducible run.
void seed(uint64_t seed);

// A separate generator for shuffles, so shuffling a deck does not shift the other draws.
std::mt19937& shuffleGenerator();
void seedShuffle(uint64_t seed);

namespace detail {
// value() draws one of kUnitSteps + 1 evenly spaced values k / kUnitSteps.
constexpr uint32_t kUnitSteps = 1u << 24;
// Maps step k of [0, kUnitSteps] onto [min, max]: k = 0 gives min and k = kUnitSteps gives max
// exactly, and the result never leaves the bounds.
float mapSteps(float min, float max, uint32_t k);
}  // namespace detail

}  // namespace eng::random
