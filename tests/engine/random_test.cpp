/*
 * Checks the engine's random draws: replay from a seed, the bounds of integer and float ranges,
 * evenness, and the mapping from steps to floats. The generators are shared state, so each test
 * that draws seeds them first and its outcome does not depend on which tests ran before. With
 * fixed seeds the statistical checks are repeatable too: they pass or fail the same way on each
 * run until the generator or the mapping changes.
 */
#include "engine/core/random.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <climits>
#include <set>
#include <vector>

namespace {
namespace rnd = eng::random;

// A mix of every kind of draw, so any of them drifting shows.
std::vector<double> draws(int n) {
    std::vector<double> out;
    for (int i = 0; i < n; ++i) {
        // Ints and floats widen to double without rounding, so comparing two of these vectors
        // compares the draws exactly.
        out.push_back(rnd::range(-50, 50));
        out.push_back(rnd::range(-2.0f, 3.0f));
        out.push_back(rnd::value());
        out.push_back(static_cast<double>(rnd::shuffleGenerator()()));
    }
    return out;
}

TEST(Random, SameSeedReplaysTheSameSequence) {
    rnd::seed(123);
    auto first = draws(50);
    rnd::seed(123);
    EXPECT_EQ(draws(50), first);
    rnd::seed(124);
    EXPECT_NE(draws(50), first);
}

TEST(Random, SequenceForASeedIsFixedAcrossBuilds) {
    // Recorded once; a replay from a saved seed depends on these never changing.
    rnd::seed(2024);
    std::vector<int> ints;
    // The recorded numbers belong to this seed, range and order of draws; changing any of them
    // calls for new ones.
    for (int i = 0; i < 6; ++i) ints.push_back(rnd::range(0, 1000));
    EXPECT_EQ(ints, (std::vector<int>{526, 213, 513, 749, 134, 925}));
    EXPECT_EQ(rnd::shuffleGenerator()(), 3958649287u);
}

TEST(Random, ShuffleGeneratorIsSeparateFromTheMainOne) {
    rnd::seed(5);
    // A span of 2^30 values makes a match by luck about one in a billion.
    int expected = rnd::range(0, 1 << 30);
    rnd::seed(5);
    for (int i = 0; i < 100; ++i) rnd::shuffleGenerator()();
    EXPECT_EQ(rnd::range(0, 1 << 30), expected);  // shuffling does not shift game draws

    rnd::seedShuffle(9);
    auto a = rnd::shuffleGenerator()();
    // A different main seed in between shows that seedShuffle() alone decides the shuffle
    // sequence.
    rnd::seed(77);
    rnd::seedShuffle(9);
    EXPECT_EQ(rnd::shuffleGenerator()(), a);
    // seed() reseeds the shuffle generator too.
    rnd::seed(5);
    auto b = rnd::shuffleGenerator()();
    rnd::seed(5);
    EXPECT_EQ(rnd::shuffleGenerator()(), b);
}

TEST(Random, IntRangeExcludesMaxAndCoversEveryValue) {
    struct Case {
        int min, max;
    };
    const Case cases[] = {{0, 10},
                          {-3, 2},
                          {5, 6},
                          {-1, 0},
                          {INT_MIN, INT_MAX},
                          {INT_MAX - 2, INT_MAX},
                          {INT_MIN, INT_MIN + 2}};
    rnd::seed(1);
    for (auto c : cases) {
        SCOPED_TRACE(std::to_string(c.min) + ".." + std::to_string(c.max));
        std::set<int> seen;
        for (int i = 0; i < 2000; ++i) {
            int v = rnd::range(c.min, c.max);
            ASSERT_GE(v, c.min);
            ASSERT_LT(v, c.max);
            seen.insert(v);
        }
        // Widened first, because INT_MAX - INT_MIN overflows int. Spans up to 10 must show every
        // value, so {5, 6} yields just 5; the full range may repeat a few among 2000 draws.
        if (static_cast<long long>(c.max) - c.min <= 10)
            EXPECT_EQ(seen.size(), static_cast<size_t>(c.max - c.min));
        else
            EXPECT_GT(seen.size(), 1900u);
    }
    // An empty or reversed range returns its first argument.
    EXPECT_EQ(rnd::range(3, 3), 3);
    EXPECT_EQ(rnd::range(5, 2), 5);
}

TEST(Random, IntRangeIsEven) {
    rnd::seed(99);
    int counts[6] = {};
    for (int i = 0; i < 60000; ++i) ++counts[rnd::range(0, 6)];
    for (int c : counts) {
        // 60000 draws over 6 values average 10000 each, with a standard deviation near 91, so 500
        // either way is generous.
        EXPECT_GT(c, 9500);
        EXPECT_LT(c, 10500);
    }
}

TEST(Random, FloatRangeStaysWithinItsBoundsEitherWayRound) {
    struct Case {
        float a, b;
    };
    const Case cases[] = {{0, 1}, {-2.5f, -2.25f}, {0.1f, 0.7f}, {10, -10}, {-FLT_MAX, FLT_MAX}};
    rnd::seed(3);
    for (auto c : cases) {
        SCOPED_TRACE(std::to_string(c.a) + ".." + std::to_string(c.b));
        float lo = std::min(c.a, c.b), hi = std::max(c.a, c.b);
        // Started at the opposite ends so the first draw replaces both.
        float seenLo = hi, seenHi = lo;
        for (int i = 0; i < 5000; ++i) {
            float v = rnd::range(c.a, c.b);
            ASSERT_GE(v, lo);
            ASSERT_LE(v, hi);
            seenLo = std::min(seenLo, v);
            seenHi = std::max(seenHi, v);
        }
        // Spread over the whole range, not stuck in a corner.
        EXPECT_LT(seenLo, lo + (hi / 2 - lo / 2) * 0.01f);
        // Halved before subtracting, since FLT_MAX - -FLT_MAX is infinite. For 0..1 the margin is
        // 0.005, so some draw must exceed 0.995.
        EXPECT_GT(seenHi, hi - (hi / 2 - lo / 2) * 0.01f);
    }
    EXPECT_EQ(rnd::range(2.5f, 2.5f), 2.5f);
    for (int i = 0; i < 5000; ++i) {
        float v = rnd::value();
        ASSERT_GE(v, 0.0f);
        ASSERT_LE(v, 1.0f);
    }
}

TEST(Random, FloatEndsAreReachedExactly) {
    // The extreme steps land on the bounds themselves, even where min + (max - min) rounds off.
    const float pairs[][2] = {{0.1f, 0.7f}, {-FLT_MAX, FLT_MAX}, {1e-3f, 1e7f}, {5, -5}, {0, 1}};
    for (auto& p : pairs) {
        // Step 0 gives the first argument, not the smaller: {5, -5} runs from 5 down to -5.
        EXPECT_EQ(rnd::detail::mapSteps(p[0], p[1], 0), p[0]);
        EXPECT_EQ(rnd::detail::mapSteps(p[0], p[1], rnd::detail::kUnitSteps), p[1]);
        float below = rnd::detail::mapSteps(p[0], p[1], rnd::detail::kUnitSteps - 1);
        EXPECT_LE(below, std::max(p[0], p[1]));
        EXPECT_GE(below, std::min(p[0], p[1]));
    }
    EXPECT_EQ(rnd::detail::mapSteps(0, 1, rnd::detail::kUnitSteps / 2), 0.5f);
}

}  // namespace
