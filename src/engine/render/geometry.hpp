#pragma once
// The quads an image is drawn with, in its rectangle's local space (canvas units), with sprite
// coordinates u, v in 0..1 (v up). The renderer maps them to pixels; they are kept apart so the
// shapes can be checked without a window.
#include <vector>

#include "engine/core/math.hpp"

namespace eng::render {

struct LocalQuad {
    float x0, y0, x1, y1;  // corners in local units
    float u0, v0, u1, v1;  // sprite coordinates at (x0, y0) and (x1, y1)
};

enum class ImageType { Simple, Sliced, Tiled, Filled };

struct ImageShape {
    Rect rect;               // the rect transform's rectangle
    Vec2 pivot{0.5f, 0.5f};  // where a kept-aspect picture sits inside a wider rectangle
    float nativeW = 0, nativeH = 0;
    float border[4] = {0, 0, 0, 0};  // left, bottom, right, top in canvas units
    ImageType type = ImageType::Simple;
    bool preserveAspect = false;
    // Sliced: how far (in sprite coordinates) the stretched middle parts keep from the cuts, so
    // filtering does not smear the border's texels across them: half a texel or a bit more.
    float insetU = 0, insetV = 0;
    float fillAmount = 1;
    bool fillVertical = false;
    int fillOrigin = 0;  // 0: left / bottom, 1: right / top
};

// Appends the image's quads to `out` (never more than `maxQuads` for a tiled one). A shape
// without a native size is one quad covering the rectangle.
void imageQuads(const ImageShape& shape, std::vector<LocalQuad>& out, size_t maxQuads = 4096);

// Fits a w × h picture inside `rect` keeping its aspect, placed by the pivot.
Rect fitAspect(Rect rect, float w, float h, Vec2 pivot);

}  // namespace eng::render
