#pragma once
// Outline geometry for the colliders: cutting outlines into the convex pieces Box2D takes (at
// most 8 vertices each) and checking pieces before they reach Box2D, whose asserts are live.
#include <string>
#include <vector>

#include "engine/core/math.hpp"

namespace eng::physics {

inline constexpr int kMaxPieceVertices = 8;  // b2_maxPolygonVertices

struct ConvexPiece {
    int count = 0;
    Vec2 v[kMaxPieceVertices];
};

enum class CutResult {
    Ok,
    NoArea,        // fewer than 3 distinct points, all on a line, or not finite
    SelfCrossing,  // used the convex hull instead
};

// Cuts a closed outline (offset added to every point) into convex pieces: a convex outline of
// up to 8 points is one piece, a longer one a fan of pieces; a simple concave outline is
// triangulated; a self-crossing one becomes its convex hull. `pieces` is replaced.
CutResult cutPolygon(const std::vector<Vec2>& points, Vec2 offset,
                     std::vector<ConvexPiece>& pieces);

// The convex hull of up to 8 points, counter-clockwise, with points closer than `weld` merged
// and collinear points dropped. Returns the count (0 when it has no area worth the name).
// What comes out can go straight into b2PolygonShape::Set.
int solidHull(const Vec2* in, int n, float weld, Vec2* out);

}  // namespace eng::physics
