/*
 * Turns an image's shape settings into textured quads, appended to the caller's vector and never
 * cleared here. imageQuads rejects empty rectangles, then sends the shape to the sliced, tiled or
 * filled builder, or emits one quad itself. The builders divide by the native size, so they rely
 * on imageQuads having checked it. Their quads go through push, which discards those without area,
 * so callers may compute degenerate pieces freely.
 */
#include "engine/render/geometry.hpp"

#include <algorithm>
#include <cmath>

namespace eng::render {

Rect fitAspect(Rect r, float w, float h, Vec2 pivot) {
    // Non-positive sizes return the rectangle unchanged, which also keeps the divisions below from
    // dividing by zero.
    if (w <= 0 || h <= 0 || r.width <= 0 || r.height <= 0) return r;
    // The smaller ratio fits both sides: a 50 × 50 picture in a 200 × 100 rectangle gets k = 2,
    // becomes 100 × 100, and pivot.x = 0.5 puts half of the spare 100 units on its left.
    float k = std::min(r.width / w, r.height / h);
    float fw = w * k, fh = h * k;
    return {r.x + (r.width - fw) * pivot.x, r.y + (r.height - fh) * pivot.y, fw, fh};
}

namespace {

void push(std::vector<LocalQuad>& out, float x0, float y0, float x1, float y1, float u0, float v0,
          float u1, float v1) {
    if (x1 <= x0 || y1 <= y0) return;
    out.push_back({x0, y0, x1, y1, u0, v0, u1, v1});
}

void sliced(const ImageShape& s, Rect r, std::vector<LocalQuad>& out) {
    float l = std::max(0.0f, s.border[0]), b = std::max(0.0f, s.border[1]);
    float rt = std::max(0.0f, s.border[2]), t = std::max(0.0f, s.border[3]);
    // Sprite coordinates of the cuts come from the unshrunk borders.
    const float us[4] = {0, l / s.nativeW, 1 - rt / s.nativeW, 1};
    const float vs[4] = {0, b / s.nativeH, 1 - t / s.nativeH, 1};
    // A rectangle narrower than its borders shrinks them in proportion.
    if (l + rt > r.width && l + rt > 0) {
        // With borders of 10 and 10 in a width of 10, k is 0.5: each side column becomes 5 wide
        // and the middle one has no width, so push drops it.
        float k = r.width / (l + rt);
        l *= k;
        rt *= k;
    }
    if (b + t > r.height && b + t > 0) {
        float k = r.height / (b + t);
        b *= k;
        t *= k;
    }
    const float xs[4] = {r.x, r.x + l, r.x + r.width - rt, r.x + r.width};
    const float ys[4] = {r.y, r.y + b, r.y + r.height - t, r.y + r.height};
    // The middle column and row are stretched: keep them off their neighbours' texels.
    auto inset = [](float a, float b2, float by, float& outA, float& outB) {
        if (b2 - a > 2 * by) {
            outA = a + by;
            outB = b2 - by;
        } else {
            // Too narrow for both insets, the range collapses to its midpoint, since insetting
            // would make the coordinates cross.
            outA = outB = (a + b2) / 2;
        }
    };
    float mu0, mu1, mv0, mv1;
    inset(us[1], us[2], std::max(0.0f, s.insetU), mu0, mu1);
    inset(vs[1], vs[2], std::max(0.0f, s.insetV), mv0, mv1);
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col) {
            float u0 = col == 1 ? mu0 : us[col], u1 = col == 1 ? mu1 : us[col + 1];
            float v0 = row == 1 ? mv0 : vs[row], v1 = row == 1 ? mv1 : vs[row + 1];
            push(out, xs[col], ys[row], xs[col + 1], ys[row + 1], u0, v0, u1, v1);
        }
}

void tiled(const ImageShape& s, Rect r, std::vector<LocalQuad>& out, size_t maxQuads) {
    // The small tolerance stops rounding noise from adding a sliver tile: a ratio of 2.00001 still
    // counts as 2.
    const float fx = std::ceil(r.width / s.nativeW - 1e-4f);
    const float fy = std::ceil(r.height / s.nativeH - 1e-4f);
    // Compared as floats first: a huge rect's count does not fit an integer.
    if (!(fx * fy <= static_cast<float>(maxQuads))) {
        // Far too many tiles: one stretched picture beats a frozen frame.
        push(out, r.x, r.y, r.x + r.width, r.y + r.height, 0, 0, 1, 1);
        return;
    }
    const size_t nx = static_cast<size_t>(std::max(0.0f, fx));
    const size_t ny = static_cast<size_t>(std::max(0.0f, fy));
    for (size_t j = 0; j < ny; ++j) {
        float y0 = r.y + static_cast<float>(j) * s.nativeH;
        float y1 = std::min(y0 + s.nativeH, r.y + r.height);
        for (size_t i = 0; i < nx; ++i) {
            float x0 = r.x + static_cast<float>(i) * s.nativeW;
            float x1 = std::min(x0 + s.nativeW, r.x + r.width);
            // The last tile is cropped, not squeezed: width 25 with native width 10 gives three
            // tiles, the third 5 wide with u ending at 0.5.
            push(out, x0, y0, x1, y1, 0, 0, (x1 - x0) / s.nativeW, (y1 - y0) / s.nativeH);
        }
    }
}

void filled(const ImageShape& s, Rect r, std::vector<LocalQuad>& out) {
    float f = std::clamp(s.fillAmount, 0.0f, 1.0f);
    if (f <= 0) return;
    if (!s.fillVertical) {
        // Position and sprite coordinates are cut by the same fraction, so the picture is revealed
        // unscaled. At 0.25 from the right, a width of 200 shows its last 50 units with u from
        // 0.75 to 1.
        if (s.fillOrigin == 1)
            push(out, r.x + r.width * (1 - f), r.y, r.x + r.width, r.y + r.height, 1 - f, 0, 1, 1);
        else
            push(out, r.x, r.y, r.x + r.width * f, r.y + r.height, 0, 0, f, 1);
    } else {
        if (s.fillOrigin == 1)
            push(out, r.x, r.y + r.height * (1 - f), r.x + r.width, r.y + r.height, 0, 1 - f, 1, 1);
        else
            push(out, r.x, r.y, r.x + r.width, r.y + r.height * f, 0, 0, 1, f);
    }
}

}  // namespace

void imageQuads(const ImageShape& s, std::vector<LocalQuad>& out, size_t maxQuads) {
    Rect r = s.rect;
    if (r.width <= 0 || r.height <= 0) return;
    bool sized = s.nativeW > 0 && s.nativeH > 0;
    if (!sized) {
        push(out, r.x, r.y, r.x + r.width, r.y + r.height, 0, 0, 1, 1);
        return;
    }
    switch (s.type) {
        case ImageType::Sliced:
            if (s.border[0] > 0 || s.border[1] > 0 || s.border[2] > 0 || s.border[3] > 0) {
                sliced(s, r, out);
                return;
            }
            // Without a positive border there is nothing to slice, so the whole sprite is
            // stretched; preserveAspect is not applied to this type below.
            break;
        case ImageType::Tiled:
            tiled(s, r, out, maxQuads);
            return;
        case ImageType::Filled:
            // Fitting comes first, so the fill amount is a fraction of the fitted picture, not of
            // the surrounding rectangle.
            filled(s, s.preserveAspect ? fitAspect(r, s.nativeW, s.nativeH, s.pivot) : r, out);
            return;
        case ImageType::Simple:
            break;
    }
    if (s.preserveAspect && s.type == ImageType::Simple)
        r = fitAspect(r, s.nativeW, s.nativeH, s.pivot);
    push(out, r.x, r.y, r.x + r.width, r.y + r.height, 0, 0, 1, 1);
}

}  // namespace eng::render
