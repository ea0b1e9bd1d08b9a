// Outlines as scene data gives them: concave, long, crossing, empty; and transforms that are
// squashed flat or broken.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/core/log.hpp"
#include "engine/core/object.hpp"
#include "engine/core/world.hpp"
#include "engine/physics/shapes.hpp"
#include "physics_fixture.hpp"

using namespace eng;
using namespace physics_test;

namespace {

// Feeds outlines, box sizes and transforms to the physics system and judges the result from
// outside, by which triggers touch and what is logged. touchesAt moves a small probe box from
// point to point and reads its recorder after a physics step; the polygon cutter is also called
// directly and checked by area. The tests over tables of outlines and box sizes rebuild the engine
// through the fixture for each case, so contacts, step counts and captured logs do not carry over.
class OutlineTest : public PhysicsTest {
protected:
    // A tiny probe moved to each point in turn: does it touch the outline there?
    std::vector<bool> touchesAt(Object* target, const std::vector<Vec2>& points) {
        // Found by name, so a second call in the same world reuses the probe. It is a trigger so
        // that solid outlines report too. It reaches 0.025 from its centre, so probe points must
        // lie further than that from an edge.
        Object* finger = world::find("finger");
        if (!finger) {
            finger = make("finger", {0, 0});
            box(finger, {0.05f, 0.05f}, true);
        }
        std::vector<bool> out;
        for (Vec2 p : points) {
            finger->transform().setPosition(p);
            // The recorder's set changes only in enter and exit callbacks; without a step after
            // each move the answer would belong to the previous point.
            nextStep();
            out.push_back(rec(finger).touching.count(target->name) > 0);
        }
        return out;
    }
};

// Points run counterclockwise from (r, 0) and the first is not repeated. With 16 points and radius
// 10 the sides come within 9.81 of the centre, so (9.5, 0) is inside and (7.5, 7.5), 10.6 away, is
// outside.
std::vector<Vec2> circle(int n, float r) {
    std::vector<Vec2> p;
    for (int i = 0; i < n; ++i) {
        float a = 2 * kPi * static_cast<float>(i) / static_cast<float>(n);
        p.push_back({r * std::cos(a), r * std::sin(a)});
    }
    return p;
}

// In the crossing case the outline itself covers only a left and a right triangle meeting at (5,
// 5). The probes (5, 9) and (5, 1) lie outside both but inside the hull, so they tell the hull
// from the raw outline.
TEST_F(OutlineTest, OutlinesCoverExactlyTheirInside) {
    const struct {
        const char* name;
        std::vector<Vec2> outline;
        std::vector<Vec2> probes;
        std::vector<bool> inside;
        const char* logged;  // nullptr: nothing to say
    } cases[] = {
        {"concave L: the notch stays empty",
         {{0, 0}, {20, 0}, {20, 5}, {5, 5}, {5, 20}, {0, 20}},
         {{15, 15}, {2, 15}, {15, 2}, {2, 2}, {7, 7}},
         {false, true, true, true, false},
         nullptr},
        {"clockwise concave U",
         {{0, 0}, {0, 10}, {3, 10}, {3, 3}, {7, 3}, {7, 10}, {10, 10}, {10, 0}},
         {{5, 6}, {1.5f, 8}, {8.5f, 8}, {5, 1.5f}},
         {false, true, true, true},
         nullptr},
        {"sixteen points around",
         circle(16, 10),
         {{0, 0}, {9.5f, 0}, {0, -9.5f}, {-6.5f, 6.5f}, {7.5f, 7.5f}, {10.5f, 0}},
         {true, true, true, true, false, false},
         nullptr},
        {"repeated and collinear points",
         {{0, 0}, {5, 0}, {10, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}},
         {{5, 5}, {11, 5}},
         {true, false},
         nullptr},
        {"crossing outline: its hull",
         {{0, 0}, {10, 10}, {10, 0}, {0, 10}},
         {{5, 9}, {5, 1}, {1, 5}, {11, 5}},
         {true, true, true, false},
         "the outline crosses itself; using its convex hull"},
        {"two points: no shape", {{0, 0}, {10, 0}}, {{5, 0}}, {false}, "2 points that enclose"},
        {"on one line: no shape", {{0, 0}, {5, 0}, {10, 0}}, {{5, 0}}, {false}, "3 points"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The framework has already run SetUp for the test, so each pass tears down first and
        // leaves its last world to the framework's own TearDown.
        TearDown();
        SetUp();
        log::Capture logs;
        Object* board = make("board", {0, 0});
        polygon(board, c.outline, true);
        EXPECT_EQ(touchesAt(board, c.probes), c.inside);
        if (c.logged) {
            EXPECT_EQ(logs.count(c.logged), 1u) << (logs.lines().empty() ? "" : logs.lines()[0]);
        } else {
            EXPECT_TRUE(logs.lines().empty()) << logs.lines()[0];
        }
    }
}

TEST_F(OutlineTest, LongConvexOutlinesAreCutIntoBox2DSizedPieces) {
    // Shared by all sizes without being cleared, so cutPolygon has to replace its contents;
    // leftover pieces would make the next area too large.
    std::vector<physics::ConvexPiece> pieces;
    for (int n : {3, 8, 9, 15, 64}) {
        SCOPED_TRACE(n);
        ASSERT_EQ(physics::cutPolygon(circle(n, 5), {1, 1}, pieces), physics::CutResult::Ok);
        float area = 0;
        for (auto& p : pieces) {
            ASSERT_GE(p.count, 3);
            ASSERT_LE(p.count, physics::kMaxPieceVertices);
            for (int i = 0; i < p.count; ++i) {
                // Sums signed triangles fanned out from vertex 0. A clockwise piece would subtract
                // its area, and gaps or overlaps between pieces would shift the total. The first
                // and last turns add nothing, as one side is zero.
                Vec2 a = p.v[i] - p.v[0], b = p.v[(i + 1) % p.count] - p.v[0];
                area += (a.x * b.y - a.y * b.x) / 2;
            }
        }
        // For n = 8 and radius 5 this is 100 * sin(45°), about 70.71.
        float want = n * 25 * std::sin(2 * kPi / n) / 2;  // the regular n-gon's area
        EXPECT_NEAR(area, want, want * 1e-4);
    }
}

TEST_F(OutlineTest, BoxSizesThatMakeNoShapeSayWhy) {
    const struct {
        Vec2 size;
        bool shape;
        const char* logged;
    } cases[] = {
        {{0, 4}, false, "size 0 x 4 has no area"},
        {{-6, 4}, true, "negative size -6 x 4; using its magnitude"},
        {{std::numeric_limits<float>::quiet_NaN(), 1}, false, "not a number"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.logged);
        TearDown();
        SetUp();
        log::Capture logs;
        Object* o = make("potato", {0, 0});
        auto* b = box(o, c.size, true);
        // Several frames pass so that a message repeated on every step would be counted more than
        // once.
        frames(10);
        EXPECT_EQ(b->hasShape(), c.shape);
        EXPECT_EQ(logs.count(c.logged), 1u);  // once, not once per step
        EXPECT_EQ(logs.lines().size(), 1u);
    }
}

TEST_F(OutlineTest, BrokenTransformsLogOnceAndKeepTheBodyWhereItWas) {
    Object* plate = make("plate", {0, 0});
    box(plate, {10, 10}, true);
    Object* potato = make("potato", {2, 0});
    box(potato, {2, 2}, false);
    frames(3);
    ASSERT_EQ(countOf("potato", "enter"), 1);
    log::Capture logs;
    potato->transform().setPosition({std::numeric_limits<float>::quiet_NaN(), 0, 0});
    frames(10);
    EXPECT_EQ(logs.count("not finite or too far away"), 1u);
    // A finite position must be followed again after the broken one: the potato's left edge is now
    // at 39, far past the plate's right edge at 5.
    potato->transform().setPosition({40, 0, 0});
    frames(3);
    EXPECT_EQ(countOf("potato", "exit"), 1);
}

}  // namespace
