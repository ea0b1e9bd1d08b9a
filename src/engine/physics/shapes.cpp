/*
 * Turns outlines into convex pieces for the physics, and keeps no state between calls. cutPolygon
 * moves the points, cleans them, tests for crossings and area, makes the order counter-clockwise,
 * and then fans a convex outline or clips ears off a concave one. The convex hull is the fallback
 * where those steps cannot apply. solidHull works separately on fixed arrays and checks one small
 * piece. The helpers agree on one sign: a positive cross product is a counter-clockwise turn.
 */
#include "engine/physics/shapes.hpp"

#include <algorithm>
#include <cmath>

namespace eng::physics {
namespace {

float cross(Vec2 a, Vec2 b) { return a.x * b.y - a.y * b.x; }
// Twice the signed area of the triangle o, a, b: (0,0), (1,0), (0,1) gives 1, and swapping the
// last two gives -1.
float cross(Vec2 o, Vec2 a, Vec2 b) { return cross(a - o, b - o); }
bool finite(Vec2 v) { return std::isfinite(v.x) && std::isfinite(v.y); }

// Andrew's monotone chain over a scratch copy; strict turns only, so collinear points go.
int hullOf(std::vector<Vec2>& pts, std::vector<Vec2>& out) {
    std::sort(pts.begin(), pts.end(),
              [](Vec2 a, Vec2 b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
    // Room for both passes; the unused tail is cut off at the end.
    out.assign(pts.size() * 2, Vec2{});
    int k = 0;
    for (size_t i = 0; i < pts.size(); ++i) {
        while (k >= 2 && cross(out[k - 2], out[k - 1], pts[i]) <= 0) --k;
        out[k++] = pts[i];
    }
    // Walks back for the upper chain. `lower` stops the popping from eating into the finished
    // lower chain.
    for (int i = static_cast<int>(pts.size()) - 2, lower = k + 1; i >= 0; --i) {
        while (k >= lower && cross(out[k - 2], out[k - 1], pts[i]) <= 0) --k;
        out[k++] = pts[i];
    }
    // The walk back ends on the starting point again, so the last entry is a duplicate. Empty
    // input stays at 0.
    k = std::max(k - 1, 0);
    out.resize(k);
    return k;
}

// A proper crossing has each segment's ends strictly on opposite sides of the other. Otherwise an
// end lying exactly on the other segment counts too, which covers T-contacts and collinear
// overlap.
bool segmentsTouch(Vec2 p1, Vec2 p2, Vec2 q1, Vec2 q2) {
    float d1 = cross(q1, q2, p1), d2 = cross(q1, q2, p2);
    float d3 = cross(p1, p2, q1), d4 = cross(p1, p2, q2);
    if (((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0)))
        return true;
    auto on = [](Vec2 a, Vec2 b, Vec2 p, float d) {
        return d == 0 && std::min(a.x, b.x) <= p.x && p.x <= std::max(a.x, b.x) &&
               std::min(a.y, b.y) <= p.y && p.y <= std::max(a.y, b.y);
    };
    return on(q1, q2, p1, d1) || on(q1, q2, p2, d2) || on(p1, p2, q1, d3) || on(p1, p2, q2, d4);
}

bool isSimple(const std::vector<Vec2>& v) {
    size_t n = v.size();
    for (size_t i = 0; i < n; ++i)
        for (size_t j = i + 1; j < n; ++j) {
            if (j == i + 1 || (i == 0 && j == n - 1)) continue;  // neighbours share a corner
            if (segmentsTouch(v[i], v[(i + 1) % n], v[j], v[(j + 1) % n])) return false;
        }
    return true;
}

// Drops repeated points and corners that do not turn (including spikes that fold back).
void clean(std::vector<Vec2>& v, float tolerance) {
    bool changed = true;
    // Removing a corner gives its neighbours a new edge, which may make them removable in turn, so
    // passes repeat until one changes nothing.
    while (changed && v.size() >= 3) {
        changed = false;
        for (size_t i = 0; i < v.size() && v.size() >= 3; ++i) {
            Vec2 prev = v[(i + v.size() - 1) % v.size()], cur = v[i], next = v[(i + 1) % v.size()];
            bool repeated = (cur - prev).length() <= tolerance;
            bool straight = std::fabs(cross(prev, cur, next)) <=
                            tolerance * ((cur - prev).length() + (next - cur).length());
            if (repeated || straight) {
                v.erase(v.begin() + static_cast<long>(i));
                changed = true;
                // At i = 0 this wraps around, and the loop's ++i brings it back to 0; unsigned
                // arithmetic makes that well defined.
                --i;
            }
        }
    }
    if (v.size() < 3) v.clear();
}

// Needs a convex outline. Each piece holds v[0] and starts at the vertex where the previous one
// ended, so no gap is left: 10 vertices give 0,1..7 and then 0,7,8,9.
void fan(const std::vector<Vec2>& v, std::vector<ConvexPiece>& pieces) {
    int n = static_cast<int>(v.size());
    for (int start = 1; start < n - 1;) {
        int end = std::min(start + kMaxPieceVertices - 2, n - 1);
        ConvexPiece p;
        p.v[p.count++] = v[0];
        for (int i = start; i <= end; ++i) p.v[p.count++] = v[i];
        pieces.push_back(p);
        start = end;
    }
}

// Expects a counter-clockwise triangle; points on its border count as inside.
bool inTriangle(Vec2 p, Vec2 a, Vec2 b, Vec2 c) {
    return cross(a, b, p) >= 0 && cross(b, c, p) >= 0 && cross(c, a, p) >= 0;
}

// Ear clipping of a simple counter-clockwise outline; false when no ear is found (rounding).
bool triangulate(const std::vector<Vec2>& v, std::vector<ConvexPiece>& pieces) {
    // Corners still uncut, as indices into v. Each ear removes one, so n corners end as n - 2
    // triangles.
    std::vector<int> idx(v.size());
    for (size_t i = 0; i < v.size(); ++i) idx[i] = static_cast<int>(i);
    while (idx.size() > 3) {
        bool clipped = false;
        size_t n = idx.size();
        for (size_t i = 0; i < n; ++i) {
            Vec2 a = v[idx[(i + n - 1) % n]], b = v[idx[i]], c = v[idx[(i + 1) % n]];
            if (cross(a, b, c) <= 0) continue;
            bool empty = true;
            for (size_t j = 0; j < n && empty; ++j) {
                if (j == i || j == (i + 1) % n || j == (i + n - 1) % n) continue;
                Vec2 p = v[idx[j]];
                // A corner at the same place as one of the ear's own would count as inside and
                // block it.
                if (p == a || p == b || p == c) continue;
                if (inTriangle(p, a, b, c)) empty = false;
            }
            if (!empty) continue;
            ConvexPiece t;
            t.count = 3;
            t.v[0] = a, t.v[1] = b, t.v[2] = c;
            pieces.push_back(t);
            idx.erase(idx.begin() + static_cast<long>(i));
            clipped = true;
            break;
        }
        if (!clipped) return false;
    }
    ConvexPiece t;
    t.count = 3;
    t.v[0] = v[idx[0]], t.v[1] = v[idx[1]], t.v[2] = v[idx[2]];
    pieces.push_back(t);
    return true;
}

}  // namespace

CutResult cutPolygon(const std::vector<Vec2>& points, Vec2 offset,
                     std::vector<ConvexPiece>& pieces) {
    pieces.clear();
    std::vector<Vec2> v;
    v.reserve(points.size());
    float extent = 0;
    for (Vec2 p : points) {
        if (!finite(p) || !finite(offset)) return CutResult::NoArea;
        v.push_back(p + offset);
        extent = std::max({extent, std::fabs(p.x), std::fabs(p.y)});
    }
    // Relative tolerance: outlines come in pixels and in tenths of units alike.
    float tolerance = std::max(extent, 1e-6f) * 1e-6f;
    clean(v, tolerance);
    if (v.size() < 3) return CutResult::NoArea;

    std::vector<Vec2> hull;
    // Comes before the area test because the loops of a crossing outline can cancel: (0,0), (1,1),
    // (1,0), (0,1) has a signed area of 0 but a usable hull.
    if (!isSimple(v)) {
        hullOf(v, hull);
        if (hull.size() < 3) return CutResult::NoArea;
        fan(hull, pieces);
        return CutResult::SelfCrossing;
    }
    float area2 = 0;
    for (size_t i = 0; i < v.size(); ++i) area2 += cross(v[i], v[(i + 1) % v.size()]);
    if (std::fabs(area2) <= tolerance * extent) return CutResult::NoArea;
    // The convexity test, fan and triangulate all expect left turns.
    if (area2 < 0) std::reverse(v.begin(), v.end());

    bool convex = true;
    for (size_t i = 0; i < v.size() && convex; ++i)
        convex = cross(v[i], v[(i + 1) % v.size()], v[(i + 2) % v.size()]) > 0;
    if (convex) {
        fan(v, pieces);
        return CutResult::Ok;
    }
    if (triangulate(v, pieces)) return CutResult::Ok;
    // Drops the ears cut before the failure; the hull that replaces them also covers the outline's
    // notches.
    pieces.clear();
    hullOf(v, hull);
    fan(hull, pieces);
    return CutResult::SelfCrossing;
}

// Points past the eighth are ignored. `out` needs room for as many points as can be returned, and
// is written only on success.
int solidHull(const Vec2* in, int n, float weld, Vec2* out) {
    Vec2 pts[kMaxPieceVertices];
    int m = 0;
    for (int i = 0; i < n && i < kMaxPieceVertices; ++i) {
        if (!finite(in[i])) return 0;
        bool unique = true;
        // Compared with kept points only: with weld 1, points at 0, 0.6 and 1.2 on a line keep 0
        // and 1.2.
        for (int j = 0; j < m && unique; ++j) unique = (in[i] - pts[j]).length() >= weld;
        if (unique) pts[m++] = in[i];
    }
    if (m < 3) return 0;
    // Insertion sort: at most 8 points (and std::sort trips gcc's bounds warning here).
    for (int i = 1; i < m; ++i)
        for (int j = i; j > 0 && (pts[j].x < pts[j - 1].x ||
                                  (pts[j].x == pts[j - 1].x && pts[j].y < pts[j - 1].y));
             --j)
            std::swap(pts[j], pts[j - 1]);
    Vec2 h[2 * kMaxPieceVertices];
    int k = 0;
    for (int i = 0; i < m; ++i) {
        while (k >= 2 && cross(h[k - 2], h[k - 1], pts[i]) <= 0) --k;
        h[k++] = pts[i];
    }
    for (int i = m - 2, lower = k + 1; i >= 0; --i) {
        while (k >= lower && cross(h[k - 2], h[k - 1], pts[i]) <= 0) --k;
        h[k++] = pts[i];
    }
    // The closing point repeats the first.
    --k;
    if (k < 3) return 0;
    float area2 = 0;
    for (int i = 0; i < k; ++i) area2 += cross(h[i], h[(i + 1) % k]);
    // Box2D asserts on slivers; anything thinner than the weld distance is not worth a shape.
    if (area2 * 0.5f <= weld * weld) return 0;
    std::copy(h, h + k, out);
    return k;
}

}  // namespace eng::physics
