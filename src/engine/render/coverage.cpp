/*
 * Decides which pixels need drawing, from three sides: where a picture is opaque, which target
 * pixels are already settled, and which tiles changed since the held frame. AlphaBlocks reduces a
 * picture's alpha to prefix sums over blocks, and opaqueCells asks those sums which screen tiles
 * of a quad are solid. Coverage keeps a bitmap that reset sizes, mark fills and covered or
 * uncovered read. Damage works in the order begin, add, finish, and its queries read the flags
 * finish leaves. Rectangles are half-open, and rounding to blocks or tiles goes outward.
 */
#include "engine/render/coverage.hpp"

#include <algorithm>
#include <cmath>

namespace eng::render {

PixelRect opaqueRect(const std::uint8_t* rgba, int w, int h, int stride) {
    PixelRect best;
    if (!rgba || w <= 0 || h <= 0) return best;
    // Largest rectangle under a histogram, row by row: heights[x] is how many opaque texels end
    // at this row in column x.
    std::vector<int> heights(static_cast<size_t>(w) + 1, 0);
    // Columns whose heights strictly rise from bottom to top; a column stays here while a
    // rectangle of its height could still grow to the right.
    std::vector<int> stack;
    stack.reserve(static_cast<size_t>(w) + 1);
    long long bestArea = 0;
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* row = rgba + static_cast<size_t>(y) * stride;
        for (int x = 0; x < w; ++x) heights[x] = row[x * 4 + 3] == 255 ? heights[x] + 1 : 0;
        stack.clear();
        // The extra step at x == w has height 0, so it pops every column left and closes
        // rectangles that touch the right edge. heights has w + 1 entries because that index is
        // pushed too.
        for (int x = 0; x <= w; ++x) {
            int hx = x < w ? heights[x] : 0;
            // Popping on equal heights measures the earlier column too narrow, but the later equal
            // one then reaches back over it and gives the full width.
            while (!stack.empty() && heights[stack.back()] >= hx) {
                int top = stack.back();
                stack.pop_back();
                int height = top < w ? heights[top] : 0;
                // The column now on top of the stack is the nearest lower one to the left, so the
                // rectangle starts just after it. With heights 2, 3, 1, step x = 2 pops column 1
                // (3 × 1 = 3), then column 0 (2 × 2 = 4), and the second wins.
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
    // A shift by 64 is undefined for a 64-bit word, so b = 64 takes the full mask. span(3, 6) is
    // 63 with its low three bits removed, which is 56.
    std::uint64_t hi = b >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << b) - 1;
    return hi & ~((std::uint64_t{1} << a) - 1);
}
PixelRect clip(PixelRect r, int w, int h) {
    // A rectangle outside the target comes back with its edges crossed, which empty() reports, so
    // callers test for that before indexing.
    return {std::max(r.x0, 0), std::max(r.y0, 0), std::min(r.x1, w), std::min(r.y1, h)};
}
}  // namespace

void Coverage::reset(int w, int h) {
    w_ = std::max(w, 0);
    h_ = std::max(h, 0);
    // A row starts on its own word: a width of 100 takes two words, and the 28 spare bits stay
    // clear because mark clips first.
    words_ = (w_ + 63) / 64;
    bits_.assign(static_cast<size_t>(words_) * h_, 0);
}

void Coverage::mark(PixelRect r) {
    r = clip(r, w_, h_);
    if (r.empty()) return;
    // x1 - 1 is the last pixel inside, so a rectangle ending at 128 stops in word 1 instead of
    // touching word 2, which may belong to the next row.
    const int w0 = r.x0 / 64, w1 = (r.x1 - 1) / 64;
    for (int y = r.y0; y < r.y1; ++y) {
        std::uint64_t* row = &bits_[static_cast<size_t>(y) * words_];
        if (w0 == w1) {
            row[w0] |= span(r.x0 - w0 * 64, r.x1 - w0 * 64);
            continue;
        }
        // Over several words the first and last are masked and those between are filled whole:
        // [60, 130) sets bits 60 to 63 of word 0, all of word 1 and bits 0 and 1 of word 2.
        row[w0] |= span(r.x0 - w0 * 64, 64);
        for (int k = w0 + 1; k < w1; ++k) row[k] = ~std::uint64_t{0};
        row[w1] |= span(0, r.x1 - w1 * 64);
    }
}

// Needs y inside the target and 0 <= x0 < x1 <= w_, since nothing is clipped here; covered clips
// first and runs passes only non-empty clipped tiles. The words are split as in mark, and the
// first clear pixel found ends the test.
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
    // runs clips, walks the grid and joins neighbouring tiles; the test given here only says
    // whether a tile still has a clear pixel.
    return runs(r, tile, out, maxRects,
                [this](PixelRect t) { return tileOpen(t.x0, t.y0, t.x1, t.y1); });
}

void AlphaBlocks::build(const std::uint8_t* rgba, int w, int h, int stride) {
    // Emptied before the input check, so a failed build leaves the object unbuilt: any then
    // answers true and opaque false, the answers that skip no drawing.
    sums_.clear();
    solid_.clear();
    if (!rgba || w <= 0 || h <= 0) return;
    w_ = w;
    h_ = h;
    // Rounded up, so a picture 10 texels wide has two blocks; the second is judged by its two real
    // columns alone.
    bw_ = (w + kBlock - 1) / kBlock;
    bh_ = (h + kBlock - 1) / kBlock;
    // 1: some texel shows; 2: some texel is not fully opaque.
    std::vector<std::uint8_t> seen(static_cast<size_t>(bw_) * bh_, 0);
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* row = rgba + static_cast<size_t>(y) * stride;
        std::uint8_t* blocks = &seen[static_cast<size_t>(y / kBlock) * bw_];
        for (int x = 0; x < w; ++x) {
            const std::uint8_t a = row[x * 4 + 3];
            blocks[x / kBlock] |= static_cast<std::uint8_t>((a ? 1 : 0) | (a != 255 ? 2 : 0));
        }
    }
    // One extra row and column of zeros stand before the blocks, so the sums below and the lookups
    // at block 0 need no special case.
    const size_t n = static_cast<size_t>(bw_ + 1) * (bh_ + 1);
    sums_.assign(n, 0);
    solid_.assign(n, 0);
    for (int by = 0; by < bh_; ++by)
        for (int bx = 0; bx < bw_; ++bx) {
            const std::uint8_t b = seen[static_cast<size_t>(by) * bw_ + bx];
            const size_t at = static_cast<size_t>(by + 1) * (bw_ + 1) + bx + 1;
            const size_t up = static_cast<size_t>(by) * (bw_ + 1) + bx + 1;
            // The sum above and the sum to the left both contain the part up and left, so it is
            // taken off once.
            sums_[at] = (b & 1) + sums_[up] + sums_[at - 1] - sums_[up - 1];
            solid_[at] = ((b & 2) ? 0 : 1) + solid_[up] + solid_[at - 1] - solid_[up - 1];
        }
}

namespace {
// Blocks under a texel rectangle clipped to the picture; false when nothing is left.
bool blocksUnder(PixelRect t, int w, int h, int& bx0, int& by0, int& bx1, int& by1) {
    t = clip(t, w, h);
    if (t.empty()) return false;
    constexpr int b = AlphaBlocks::kBlock;
    bx0 = t.x0 / b;
    by0 = t.y0 / b;
    // The far edge rounds up and the near one down, so partly touched blocks count. Texels [6, 9)
    // give blocks [0, 2).
    bx1 = (t.x1 + b - 1) / b;
    by1 = (t.y1 + b - 1) / b;
    return true;
}
int sumOf(const std::vector<int>& sums, int stride, int bx0, int by0, int bx1, int by1) {
    auto at = [&](int bx, int by) { return sums[static_cast<size_t>(by) * stride + bx]; };
    // The count inside is the corner sum less the strips to the left and above, with their shared
    // corner added back.
    return at(bx1, by1) - at(bx0, by1) - at(bx1, by0) + at(bx0, by0);
}
}  // namespace

bool AlphaBlocks::any(PixelRect t) const {
    if (sums_.empty()) return true;
    int bx0, by0, bx1, by1;
    if (!blocksUnder(t, w_, h_, bx0, by0, bx1, by1)) return false;
    // May be true when the visible texel shares a block with t but lies outside it; false is
    // exact.
    return sumOf(sums_, bw_ + 1, bx0, by0, bx1, by1) > 0;
}

bool AlphaBlocks::blocksAcross(int t0, int t1, bool y, int& b0, int& b1) const {
    const int size = y ? h_ : w_;
    t0 = std::max(t0, 0);
    t1 = std::min(t1, size);
    if (t1 <= t0) return false;
    b0 = t0 / kBlock;
    b1 = (t1 + kBlock - 1) / kBlock;
    return true;
}

bool AlphaBlocks::opaque(PixelRect t) const {
    if (solid_.empty()) return false;
    int bx0, by0, bx1, by1;
    if (!blocksUnder(t, w_, h_, bx0, by0, bx1, by1)) return false;
    // Each block under t must count as solid, so one translucent texel in a touched block fails
    // the test even outside t.
    return sumOf(solid_, bw_ + 1, bx0, by0, bx1, by1) == (bx1 - bx0) * (by1 - by0);
}

namespace {
// The texels sampled for pixels [p0, p1) along one axis (`k` texels a pixel), `margin` texels
// round the centres'.
void texelsOf(const AxisMap& m, float k, int p0, int p1, float margin, int& t0, int& t1) {
    // Measured between the centres of the first and last pixels. With k = 0.5, s0 and t0 zero and
    // margin 1, pixels [0, 32) give 0.25 to 15.75, and so texels [-1, 17).
    const float a = m.t0 + (static_cast<float>(p0) + 0.5f - m.s0) * k;
    const float b = m.t0 + (static_cast<float>(p1) - 0.5f - m.s0) * k;
    // Converting a float beyond the range of int is undefined, so far-off coordinates are limited
    // first.
    auto i = [](float f) { return static_cast<int>(std::clamp(f, -1e6f, 1e6f)); };
    // A mirrored quad has a negative k, which puts a above b; min and max restore the order.
    t0 = i(std::floor(std::min(a, b) - margin));
    t1 = i(std::ceil(std::max(a, b) + margin));
}
float slope(const AxisMap& m) { return (m.t1 - m.t0) / (m.s1 - m.s0); }
}  // namespace

void opaqueCells(const AlphaBlocks& blocks, AxisMap x, AxisMap y, PixelRect inside, int cell,
                 float margin, std::vector<PixelRect>& out) {
    out.clear();
    // Equal screen edges would make slope divide by zero.
    if (inside.empty() || !blocks.anyOpaque() || !(x.s0 != x.s1) || !(y.s0 != y.s1)) return;
    cell = std::max(cell, 1);
    const float kx = slope(x), ky = slope(y);
    // Each tile column's blocks, found once (-1: none); beyond the room here, found per tile.
    constexpr int kRoom = 256;
    int cols[kRoom][2];
    // The grid starts at the target's corner, not at inside: for [10, 70) and cells of 32, firstX
    // is 0 and the three columns are [10, 32), [32, 64) and [64, 70).
    const int firstX = inside.x0 / cell * cell;
    const int ncols = (inside.x1 - firstX + cell - 1) / cell;
    auto column = [&](int i, int& b0, int& b1) {
        const int x0 = std::max(firstX + i * cell, inside.x0), x1 = std::min(firstX + (i + 1) * cell, inside.x1);
        int u0, u1;
        texelsOf(x, kx, x0, x1, margin, u0, u1);
        if (!blocks.blocksAcross(u0, u1, false, b0, b1)) b0 = b1 = -1;
    };
    for (int i = 0; i < ncols && i < kRoom; ++i) column(i, cols[i][0], cols[i][1]);
    for (int cy = inside.y0 / cell * cell; cy < inside.y1; cy += cell) {
        const int y0 = std::max(cy, inside.y0), y1 = std::min(cy + cell, inside.y1);
        int v0, v1, by0, by1;
        texelsOf(y, ky, y0, y1, margin, v0, v1);
        if (!blocks.blocksAcross(v0, v1, true, by0, by1)) continue;
        int runStart = -1;
        // One step past the last column counts as not solid, which closes a run reaching the right
        // edge.
        for (int i = 0; i <= ncols; ++i) {
            bool solid = false;
            if (i < ncols) {
                int bx0, bx1;
                if (i < kRoom) {
                    bx0 = cols[i][0];
                    bx1 = cols[i][1];
                } else {
                    column(i, bx0, bx1);
                }
                // The -1 test must come first, since solid indexes its sums without checking the
                // range.
                solid = bx0 >= 0 && blocks.solid(bx0, by0, bx1, by1);
            }
            const int x0 = std::max(firstX + i * cell, inside.x0);
            if (solid && runStart < 0) runStart = x0;
            if (!solid && runStart >= 0) {
                out.push_back({runStart, y0, i < ncols ? x0 : inside.x1, y1});
                runStart = -1;
            }
        }
    }
}

void Damage::begin(int w, int h, std::uint64_t seed) {
    w_ = std::max(w, 0);
    h_ = std::max(h, 0);
    cols_ = (w_ + kTile - 1) / kTile;
    rows_ = (h_ + kTile - 1) / kTile;
    // Only the hashes are reset here. dirty_ keeps the previous frame's flags and size until
    // finish, so the queries must wait for it.
    cur_.assign(static_cast<size_t>(cols_) * rows_, seed);
}

bool Damage::cell(PixelRect r, int& tx0, int& ty0, int& tx1, int& ty1) const {
    r = clip(r, w_, h_);
    if (r.empty()) return false;
    tx0 = r.x0 / kTile;
    ty0 = r.y0 / kTile;
    tx1 = (r.x1 + kTile - 1) / kTile;
    ty1 = (r.y1 + kTile - 1) / kTile;
    return true;
}

void Damage::add(PixelRect reach, std::uint64_t quad) {
    int tx0, ty0, tx1, ty1;
    if (!cell(reach, tx0, ty0, tx1, ty1)) return;
    for (int ty = ty0; ty < ty1; ++ty) {
        std::uint64_t* row = &cur_[static_cast<size_t>(ty) * cols_];
        // Folding depends on order, so the same quads drawn in another order change the tile's
        // hash.
        for (int tx = tx0; tx < tx1; ++tx) row[tx] = fold(row[tx], quad);
    }
}

void Damage::finish(bool all) {
    const size_t n = cur_.size();
    // Everything starts damaged, and flags are cleared only by a comparison with a held frame of
    // the same size. The size is compared as well as the tile count because widths 33 and 64 both
    // give two columns.
    dirty_.assign(n, 1);
    count_ = static_cast<int>(n);
    if (!all && held_ && heldW_ == w_ && heldH_ == h_ && last_.size() == n) {
        count_ = 0;
        for (size_t i = 0; i < n; ++i) {
            dirty_[i] = cur_[i] != last_[i];
            count_ += dirty_[i];
        }
    }
    // This frame's hashes become the held ones, and the old storage is left for begin to
    // overwrite.
    last_.swap(cur_);
    held_ = true;
    heldW_ = w_;
    heldH_ = h_;
}

long long Damage::pixels() const {
    long long sum = 0;
    for (int ty = 0; ty < rows_; ++ty)
        for (int tx = 0; tx < cols_; ++tx)
            if (dirty_[static_cast<size_t>(ty) * cols_ + tx])
                sum += static_cast<long long>(std::min(kTile, w_ - tx * kTile)) *
                       std::min(kTile, h_ - ty * kTile);
    return sum;
}

bool Damage::any(PixelRect r) const {
    int tx0, ty0, tx1, ty1;
    if (!cell(r, tx0, ty0, tx1, ty1)) return false;
    for (int ty = ty0; ty < ty1; ++ty)
        for (int tx = tx0; tx < tx1; ++tx)
            if (dirty_[static_cast<size_t>(ty) * cols_ + tx]) return true;
    return false;
}

bool Damage::all(PixelRect r) const {
    int tx0, ty0, tx1, ty1;
    if (!cell(r, tx0, ty0, tx1, ty1)) return true;
    for (int ty = ty0; ty < ty1; ++ty)
        for (int tx = tx0; tx < tx1; ++tx)
            if (!dirty_[static_cast<size_t>(ty) * cols_ + tx]) return false;
    return true;
}

bool Damage::spread(PixelRect r) {
    int tx0, ty0, tx1, ty1;
    if (!cell(r, tx0, ty0, tx1, ty1)) return false;
    bool grew = false;
    for (int ty = ty0; ty < ty1; ++ty)
        for (int tx = tx0; tx < tx1; ++tx) {
            std::uint8_t& d = dirty_[static_cast<size_t>(ty) * cols_ + tx];
            if (!d) {
                d = 1;
                // count_ has to follow the flags, since tiles() and everything() read it. The held
                // hashes are untouched, so spreading affects this frame only.
                ++count_;
                grew = true;
            }
        }
    return grew;
}

void Damage::rects(std::vector<PixelRect>& out) const {
    out.clear();
    for (int ty = 0; ty < rows_; ++ty) {
        const int y0 = ty * kTile, y1 = std::min(h_, y0 + kTile);
        for (int tx = 0; tx < cols_;) {
            if (!dirty_[static_cast<size_t>(ty) * cols_ + tx]) {
                ++tx;
                continue;
            }
            int end = tx;
            while (end < cols_ && dirty_[static_cast<size_t>(ty) * cols_ + end]) ++end;
            const int x0 = tx * kTile, x1 = std::min(w_, end * kTile);
            PixelRect* above = nullptr;
            for (PixelRect& p : out)
                if (p.x0 == x0 && p.x1 == x1 && p.y1 == y0) above = &p;
            if (above)
                above->y1 = y1;
            else
                out.push_back({x0, y0, x1, y1});
            tx = end;
        }
    }
}

}  // namespace eng::render
