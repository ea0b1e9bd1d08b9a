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

bool Coverage::tileOpen(int x0, int y0, int x1, int y1) const {
    for (int y = y0; y < y1; ++y)
        if (!rowCovered(y, x0, x1)) return true;
    return false;
}

bool Coverage::uncovered(PixelRect r, int tile, std::vector<PixelRect>& out,
                         size_t maxRects) const {
    return runs(r, tile, out, maxRects,
                [this](PixelRect t) { return tileOpen(t.x0, t.y0, t.x1, t.y1); });
}

void AlphaBlocks::build(const std::uint8_t* rgba, int w, int h, int stride) {
    sums_.clear();
    if (!rgba || w <= 0 || h <= 0) return;
    w_ = w;
    h_ = h;
    bw_ = (w + kBlock - 1) / kBlock;
    bh_ = (h + kBlock - 1) / kBlock;
    std::vector<std::uint8_t> filled(static_cast<size_t>(bw_) * bh_, 0);
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* row = rgba + static_cast<size_t>(y) * stride;
        std::uint8_t* blocks = &filled[static_cast<size_t>(y / kBlock) * bw_];
        for (int x = 0; x < w; ++x)
            if (row[x * 4 + 3]) blocks[x / kBlock] = 1;
    }
    sums_.assign(static_cast<size_t>(bw_ + 1) * (bh_ + 1), 0);
    for (int by = 0; by < bh_; ++by)
        for (int bx = 0; bx < bw_; ++bx)
            sums_[static_cast<size_t>(by + 1) * (bw_ + 1) + bx + 1] =
                filled[static_cast<size_t>(by) * bw_ + bx] +
                sums_[static_cast<size_t>(by) * (bw_ + 1) + bx + 1] +
                sums_[static_cast<size_t>(by + 1) * (bw_ + 1) + bx] -
                sums_[static_cast<size_t>(by) * (bw_ + 1) + bx];
}

bool AlphaBlocks::any(PixelRect t) const {
    if (sums_.empty()) return true;
    t = clip(t, w_, h_);
    if (t.empty()) return false;
    const int bx0 = t.x0 / kBlock, by0 = t.y0 / kBlock;
    const int bx1 = (t.x1 + kBlock - 1) / kBlock, by1 = (t.y1 + kBlock - 1) / kBlock;
    auto at = [&](int bx, int by) { return sums_[static_cast<size_t>(by) * (bw_ + 1) + bx]; };
    return at(bx1, by1) - at(bx0, by1) - at(bx1, by0) + at(bx0, by0) > 0;
}

}  // namespace eng::render
