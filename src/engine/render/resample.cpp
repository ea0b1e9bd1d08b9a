#include "engine/render/resample.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace eng::render {

namespace {

// A sample position along one axis: the two texels either side and the second one's weight in
// 256ths (the filter's precision in llvmpipe too).
struct Tap {
    int i0, i1, w;
};

Tap tap(double t, int size) {
    const double s = t - 0.5;
    const double f = std::floor(s * 256.0);
    const long long fixed = static_cast<long long>(std::clamp(f, -1.0e9, 1.0e9));
    int i = static_cast<int>(fixed >> 8);
    int w = static_cast<int>(fixed & 255);
    int i0 = std::clamp(i, 0, size - 1), i1 = std::clamp(i + 1, 0, size - 1);
    return {i0, i1, w};
}

// A texel's four channels spread into 16-bit lanes, so one multiply weighs them all.
constexpr std::uint64_t kLanes = 0x00FF00FF00FF00FFull;

inline std::uint64_t spread(const std::uint8_t* p) {
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    const std::uint64_t x = v;
    return (x | (x << 24)) & kLanes;
}

// (a·(256 − w) + b·w + 128) / 256 in each lane: never above 65,535, so lanes do not mix.
inline std::uint64_t mix(std::uint64_t a, std::uint64_t b, std::uint64_t w) {
    return ((a * (256 - w) + b * w + 0x0080008000800080ull) >> 8) & kLanes;
}

// One output pixel from the four texels around it; true when it is opaque.
inline bool sample(const std::uint8_t* r0, const std::uint8_t* r1, const Tap& x, int wy,
                   std::uint8_t* out) {
    const std::uint64_t wx = static_cast<std::uint64_t>(x.w), w = static_cast<std::uint64_t>(wy);
    const std::uint64_t top = mix(spread(r0 + x.i0 * 4), spread(r0 + x.i1 * 4), wx);
    const std::uint64_t bottom = mix(spread(r1 + x.i0 * 4), spread(r1 + x.i1 * 4), wx);
    const std::uint64_t m = mix(top, bottom, w);
    const std::uint32_t v = static_cast<std::uint32_t>((m | (m >> 24)) & 0xFFFFFFFFull);
    std::memcpy(out, &v, 4);
    return (v >> 24) == 255;
}

}  // namespace

PixelRect pixelsInside(float x0, float y0, float x1, float y1, PixelRect clip) {
    if (x0 > x1) std::swap(x0, x1);
    if (y0 > y1) std::swap(y0, y1);
    // Column i is inside when x0 <= i + 0.5 < x1, row j when y0 < j + 0.5 <= y1: OpenGL's rule
    // for centres on an edge, its rows counted from the bottom as SDL's targets have them.
    auto column = [](float f) { return static_cast<int>(std::clamp(std::ceil(f - 0.5f), -1.0e8f, 1.0e8f)); };
    auto row = [](float f) { return static_cast<int>(std::clamp(std::floor(f - 0.5f), -1.0e8f, 1.0e8f)) + 1; };
    PixelRect r{column(x0), row(y0), column(x1), row(y1)};
    return {std::max(r.x0, clip.x0), std::max(r.y0, clip.y0), std::min(r.x1, clip.x1),
            std::min(r.y1, clip.y1)};
}

bool texelMap(const float p0[2], const float p1[2], const float p3[2], const float t0[2],
              const float t1[2], const float t3[2], int w, int h, TexelMap& out) {
    // Screen → (s, u) along the two edges, then → texels.
    const double ex = static_cast<double>(p1[0]) - p0[0], ey = static_cast<double>(p1[1]) - p0[1];
    const double fx = static_cast<double>(p3[0]) - p0[0], fy = static_cast<double>(p3[1]) - p0[1];
    const double det = ex * fy - ey * fx;
    if (!(std::fabs(det) > 1e-9) || w <= 0 || h <= 0) return false;
    const double sx = fy / det, sy = -fx / det, ux = -ey / det, uy = ex / det;
    const double tw = w, th = h;
    const double du0 = (static_cast<double>(t1[0]) - t0[0]) * tw, dv0 = (static_cast<double>(t1[1]) - t0[1]) * th;
    const double du1 = (static_cast<double>(t3[0]) - t0[0]) * tw, dv1 = (static_cast<double>(t3[1]) - t0[1]) * th;
    out.ax = sx * du0 + ux * du1;
    out.bx = sy * du0 + uy * du1;
    out.ay = sx * dv0 + ux * dv1;
    out.by = sy * dv0 + uy * dv1;
    out.cx = t0[0] * tw - out.ax * p0[0] - out.bx * p0[1];
    out.cy = t0[1] * th - out.ay * p0[0] - out.by * p0[1];
    return std::isfinite(out.cx) && std::isfinite(out.cy) && std::isfinite(out.ax) &&
           std::isfinite(out.bx) && std::isfinite(out.ay) && std::isfinite(out.by);
}

bool resample(const std::uint8_t* src, int w, int h, int srcPitch, const TexelMap& m,
              PixelRect rect, std::uint8_t* dst, int dstPitch, const double* within) {
    if (rect.empty() || w <= 0 || h <= 0) return true;
    bool opaque = true;
    const int cols = rect.x1 - rect.x0;
    if (within) {
        for (int y = rect.y0; y < rect.y1; ++y) {
            std::uint8_t* out = dst + static_cast<std::ptrdiff_t>(y - rect.y0) * dstPitch;
            for (int x = rect.x0; x < rect.x1; ++x) {
                const double px = x + 0.5, py = y + 0.5;
                const double tx = m.ax * px + m.bx * py + m.cx, ty = m.ay * px + m.by * py + m.cy;
                std::uint8_t* o = out + (x - rect.x0) * 4;
                if (!(tx >= within[0] && tx < within[2] && ty >= within[1] && ty < within[3])) {
                    std::memset(o, 0, 4);
                    opaque = false;
                    continue;
                }
                const Tap ax = tap(tx, w), ay = tap(ty, h);
                const std::uint8_t* r0 = src + static_cast<std::ptrdiff_t>(ay.i0) * srcPitch;
                const std::uint8_t* r1 = src + static_cast<std::ptrdiff_t>(ay.i1) * srcPitch;
                opaque &= sample(r0, r1, ax, ay.w, o);
            }
        }
        return opaque;
    }
    if (m.bx == 0 && m.ay == 0) {
        // Upright or mirrored: a column's taps are the same on every row.
        thread_local std::vector<Tap> xs;
        xs.resize(static_cast<size_t>(cols));
        for (int i = 0; i < cols; ++i) xs[i] = tap(m.ax * (rect.x0 + i + 0.5) + m.cx, w);
        for (int y = rect.y0; y < rect.y1; ++y) {
            const Tap ty = tap(m.by * (y + 0.5) + m.cy, h);
            const std::uint8_t* r0 = src + static_cast<std::ptrdiff_t>(ty.i0) * srcPitch;
            const std::uint8_t* r1 = src + static_cast<std::ptrdiff_t>(ty.i1) * srcPitch;
            std::uint8_t* out = dst + static_cast<std::ptrdiff_t>(y - rect.y0) * dstPitch;
            for (int i = 0; i < cols; ++i) opaque &= sample(r0, r1, xs[i], ty.w, out + i * 4);
        }
        return opaque;
    }
    // Quarter turns: each pixel on its own.
    for (int y = rect.y0; y < rect.y1; ++y) {
        std::uint8_t* out = dst + static_cast<std::ptrdiff_t>(y - rect.y0) * dstPitch;
        for (int x = rect.x0; x < rect.x1; ++x) {
            const double px = x + 0.5, py = y + 0.5;
            const Tap tx = tap(m.ax * px + m.bx * py + m.cx, w);
            const Tap ty = tap(m.ay * px + m.by * py + m.cy, h);
            const std::uint8_t* r0 = src + static_cast<std::ptrdiff_t>(ty.i0) * srcPitch;
            const std::uint8_t* r1 = src + static_cast<std::ptrdiff_t>(ty.i1) * srcPitch;
            opaque &= sample(r0, r1, tx, ty.w, out + (x - rect.x0) * 4);
        }
    }
    return opaque;
}

}  // namespace eng::render
