#pragma once
// Pictures made at exactly the size they are shown, for the software renderer: SDL's software
// renderer copies a picture one to one as a plain blit (a copy of memory when it is opaque) but
// scales one through intermediate surfaces at several times the cost, and from a source
// rectangle of whole texels (a quad cut anywhere else loses part of a row). So a quad that lies
// square on the screen is sampled here once, the way OpenGL samples it, and then copied one to
// one. Kept apart from the renderer so it can be checked without a window.
#include <cstdint>

#include "engine/render/coverage.hpp"

namespace eng::render {

// A quad square on the screen and where its picture's texels land: the texel coordinates (texel
// centres at +0.5) of the target point (x, y) are (ax·x + bx·y + cx, ay·x + by·y + cy).
struct TexelMap {
    double ax = 1, bx = 0, cx = 0;
    double ay = 0, by = 1, cy = 0;
};

// The pixels OpenGL fills for a quad whose corners span [x0, x1] × [y0, y1] (y down): those
// whose centres lie inside, within `clip`; a centre on the left or the bottom edge is inside.
PixelRect pixelsInside(float x0, float y0, float x1, float y1, PixelRect clip);

// The map of a quad given by three corners (p0, p1 along one edge, p3 along the other) and
// their texture coordinates (0..1 of a w × h picture). False when the quad is flat.
bool texelMap(const float p0[2], const float p1[2], const float p3[2], const float t0[2],
              const float t1[2], const float t3[2], int w, int h, TexelMap& out);

// Fills `rect` of the target (rows of `dstPitch` bytes from `dst`, which holds rect's top-left
// pixel) with the picture (RGBA, rows top first) sampled bilinearly at each pixel's centre,
// clamped at its edges, as OpenGL's linear filter does. True when every pixel came out opaque.
// With `within` (texel coordinates x0, y0, x1, y1: a turned quad's picture), pixels whose centres
// map outside it are left transparent, as OpenGL leaves them untouched.
bool resample(const std::uint8_t* src, int w, int h, int srcPitch, const TexelMap& map,
              PixelRect rect, std::uint8_t* dst, int dstPitch, const double* within = nullptr);

}  // namespace eng::render
