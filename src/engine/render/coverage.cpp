#include "engine/render/coverage.hpp"

#include <algorithm>

namespace eng::render {

PixelRect opaqueRect(const std::uint8_t* rgba, int w, int h, int stride) {
    PixelRect best;
    if (!rgba || w <= 0 || h <= 0) return best;
    // Largest rectangle under a histogram, row by row: heights[x] is how many opaque texels end
    // at this row in column x.
    std::vector<int> heights(static_cast<size_t>(w) + 1, 0);
    std::vector<int> stack;
    stack.reserve(static_cast<size_t>(w) + 1);
    long long bestArea = 0;
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* row = rgba + static_cast<size_t>(y) * stride;
        for (int x = 0; x < w; ++x) heights[x] = row[x * 4 + 3] == 255 ? heights[x] + 1 : 0;
        stack.clear();
        for (int x = 0; x <= w; ++x) {
            int hx = x < w ? heights[x] : 0;
            while (!stack.empty() && heights[stack.back()] >= hx) {
                int top = stack.back();
                stack.pop_back();
                int height = top < w ? heights[top] : 0;
                int left = stack.empty() ? 0 : stack.back() + 1;
                long long area = static_cast<long long>(height) * (x - left);
                if (area > bestArea) {
                    bestArea = area;
                    best = {left, y + 1 - height, x, y + 1};
                }
            }
            stack.push_back(x);
        }
    }
    return best;
}

namespace {
// Bits [a, b) of a word, 0 <= a < b <= 64.
std::uint64_t span(int a, int b) {
    std::uint64_t hi = b >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << b) - 1;
    return hi & ~((std::uint64_t{1} << a) - 1);
}
PixelRect clip(PixelRect r, int w, int h) {
    return {std::max(r.x0, 0), std::max(r.y0, 0), std::min(r.x1, w), std::min(r.y1, h)};
}
}  // namespace

void Coverage::reset(int w, int h) {
    w_ = std::max(w, 0);
    h_ = std::max(h, 0);
    words_ = (w_ + 63) / 64;
    bits_.assign(static_cast<size_t>(words_) * h_, 0);
}

void Coverage::mark(PixelRect r) {
    r = clip(r, w_, h_);
    if (r.empty()) return;
    const int w0 = r.x0 / 64, w1 = (r.x1 - 1) / 64;
    for (int y = r.y0; y < r.y1; ++y) {
        std::uint64_t* row = &bits_[static_cast<size_t>(y) * words_];
        if (w0 == w1) {
            row[w0] |= span(r.x0 - w0 * 64, r.x1 - w0 * 64);
            continue;
        }
        row[w0] |= span(r.x0 - w0 * 64, 64);
        for (int k = w0 + 1; k < w1; ++k) row[k] = ~std::uint64_t{0};
        row[w1] |= span(0, r.x1 - w1 * 64);
    }
}

bool Coverage::rowCovered(int y, int x0, int x1) const {
    const std::uint64_t* row = &bits_[static_cast<size_t>(y) * words_];
    const int w0 = x0 / 64, w1 = (x1 - 1) / 64;
    if (w0 == w1) {
        std::uint64_t m = span(x0 - w0 * 64, x1 - w0 * 64);
        return (row[w0] & m) == m;
    }
    std::uint64_t m = span(x0 - w0 * 64, 64);
    if ((row[w0] & m) != m) return false;
    for (int k = w0 + 1; k < w1; ++k)
        if (row[k] != ~std::uint64_t{0}) return false;
    m = span(0, x1 - w1 * 64);
    return (row[w1] & m) == m;
}

bool Coverage::covered(PixelRect r) const {
    r = clip(r, w_, h_);
    if (r.empty()) return true;
    for (int y = r.y0; y < r.y1; ++y)
        if (!rowCovered(y, r.x0, r.x1)) return false;
    return true;
}

bool Coverage::uncovered(PixelRect r, int tile, std::vector<PixelRect>& out,
                         size_t maxRects) const {
    out.clear();
    r = clip(r, w_, h_);
    if (r.empty()) return true;
    tile = std::max(tile, 1);
    for (int ty = r.y0 / tile; ty * tile < r.y1; ++ty) {
        const int y0 = std::max(r.y0, ty * tile), y1 = std::min(r.y1, (ty + 1) * tile);
        int runStart = -1;
        for (int tx = r.x0 / tile;; ++tx) {
            const bool inside = tx * tile < r.x1;
            bool open = false;
            int x0 = 0, x1 = 0;
            if (inside) {
                x0 = std::max(r.x0, tx * tile);
                x1 = std::min(r.x1, (tx + 1) * tile);
                for (int y = y0; y < y1 && !open; ++y) open = !rowCovered(y, x0, x1);
            }
            if (open && runStart < 0) runStart = x0;
            if (!open && runStart >= 0) {
                const int runEnd = inside ? x0 : r.x1;
                // A run under the same run of the tile row above extends it.
                auto above = std::find_if(out.begin(), out.end(), [&](const PixelRect& p) {
                    return p.x0 == runStart && p.x1 == runEnd && p.y1 == y0;
                });
                if (above != out.end())
                    above->y1 = y1;
                else
                    out.push_back({runStart, y0, runEnd, y1});
                if (out.size() > maxRects) return false;
                runStart = -1;
            }
            if (!inside) break;
        }
    }
    return true;
}

}  // namespace eng::render
