// Joining quads into fewer calls: a quad may go out with an earlier call of its state only when
// nothing queued between reaches its pixels, so every pixel sees its quads in the same order.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "engine/render/batching.hpp"

using eng::render::Batches;
using eng::render::PixelRect;

namespace {

struct Quad {
    std::uint64_t state;
    PixelRect reach;
    bool joinable = true;
};

// The calls as strings of quad indices, e.g. "0 2|1".
std::string callsOf(const Batches& b) {
    std::string s;
    for (int c = 0; c < b.calls(); ++c) {
        if (c) s += "|";
        for (int q = b.first(c); q >= 0; q = b.next(q)) s += (q == b.first(c) ? "" : " ") + std::to_string(q);
    }
    return s;
}

TEST(Batches, JoinOnlyPastWhatDoesNotReachTheQuad) {
    constexpr std::uint64_t A = 8, B = 16, C = 24;
    const PixelRect left{0, 0, 10, 10}, middle{20, 0, 30, 10}, right{40, 0, 50, 10}, away{100, 0, 110, 10};
    const PixelRect overMiddle{25, 0, 35, 10};  // reaches into `middle`
    const PixelRect nothing{5, 5, 5, 5};        // inside the target's edge: no pixel at all
    struct Case {
        const char* what;
        Quad quads[5];
        int n;
        bool anyCall;
        const char* calls;
    } cases[] = {
        {"two pictures taking turns, apart", {{A, left}, {B, middle}, {A, right}, {B, away}}, 4, true, "0 2|1 3"},
        {"taking turns over each other", {{A, left}, {B, middle}, {A, overMiddle}}, 3, true, "0|1|2"},
        {"the same picture again at once", {{A, left}, {A, middle}, {A, overMiddle}}, 3, true, "0 1 2"},
        {"past a call of its own that does not reach it",
         {{A, left}, {C, away, false}, {A, right}}, 3, true, "0 2|1"},
        {"not past one that does", {{A, left}, {C, right, false}, {A, right}}, 3, true, "0|1|2"},
        {"a quad that may not join anything", {{A, left}, {A, right, false}}, 2, true, "0|1"},
        {"state 0 joins nothing", {{0, left}, {0, right}}, 2, true, "0|1"},
        {"not past a call of another picture that reaches it",
         {{A, left}, {B, middle}, {A, overMiddle}, {B, {30, 0, 40, 10}}}, 4, true, "0|1|2|3"},
        // The call of A spans 0..50 but its quads leave 20..30 free: B passes it.
        {"past a call whose quads lie around it",
         {{B, away}, {A, left}, {A, right}, {B, middle}}, 4, true, "0 3|1 2"},
        {"a quad that touches no pixel moves freely", {{A, left}, {B, left}, {A, nothing}}, 3, true, "0 2|1"},
        {"only the last call where far joins are off", {{A, left}, {B, middle}, {A, right}, {A, away}}, 4, false,
         "0|1|2 3"},
    };
    Batches b;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        b.clear();
        for (int i = 0; i < c.n; ++i) b.add(c.quads[i].state, c.quads[i].reach, c.quads[i].joinable, c.anyCall);
        EXPECT_EQ(callsOf(b), c.calls);
    }
}

// Many random frames: every quad goes out once, a call holds one state, and any two quads that
// reach a common pixel go out in the order they came.
TEST(Batches, KeepTheOrderOfEveryTwoQuadsThatMeet) {
    std::mt19937 rng(11);
    Batches b;
    for (int frame = 0; frame < 200; ++frame) {
        b.clear();
        std::vector<Quad> quads(1 + rng() % 120);
        for (Quad& q : quads) {
            const int x = static_cast<int>(rng() % 300), y = static_cast<int>(rng() % 200);
            q.state = 8 * (1 + rng() % 4);
            q.reach = {x, y, x + 1 + static_cast<int>(rng() % 40), y + 1 + static_cast<int>(rng() % 40)};
            q.joinable = rng() % 8 != 0;
            b.add(q.state, q.reach, q.joinable, rng() % 4 != 0);
        }
        std::vector<int> at(quads.size(), -1);
        int drawn = 0;
        for (int c = 0; c < b.calls(); ++c)
            for (int q = b.first(c); q >= 0; q = b.next(q)) {
                ASSERT_EQ(at[static_cast<size_t>(q)], -1) << "quad " << q << " twice";
                at[static_cast<size_t>(q)] = drawn++;
                EXPECT_EQ(quads[static_cast<size_t>(q)].state, quads[static_cast<size_t>(b.first(c))].state);
            }
        ASSERT_EQ(drawn, static_cast<int>(quads.size()));
        for (size_t i = 0; i < quads.size(); ++i)
            for (size_t j = i + 1; j < quads.size(); ++j) {
                const PixelRect &p = quads[i].reach, &q = quads[j].reach;
                const bool meet = p.x0 < q.x1 && q.x0 < p.x1 && p.y0 < q.y1 && q.y0 < p.y1;
                if (meet) {
                    EXPECT_LT(at[i], at[j]) << "frame " << frame << ": quads " << i << " and " << j;
                }
            }
    }
}

}  // namespace
