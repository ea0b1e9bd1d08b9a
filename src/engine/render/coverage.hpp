#pragma once
// What saves fill on a machine without a GPU: which texels of a picture are fully opaque, and
// which target pixels a frame's later opaque quads already decide. Kept apart from the renderer
// so they can be checked without a window.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace eng::render {

// A rectangle of whole pixels or texels, [x0, x1) × [y0, y1), rows top first.
struct PixelRect {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool empty() const { return x1 <= x0 || y1 <= y0; }
    long long area() const { return empty() ? 0 : static_cast<long long>(x1 - x0) * (y1 - y0); }
    bool operator==(const PixelRect&) const = default;
};

// The largest rectangle of texels whose alpha is 255 in an RGBA picture (rows top first,
// `stride` bytes a row); empty when there is none. Anti-aliased edges and rounded corners fall
// outside it.
PixelRect opaqueRect(const std::uint8_t* rgba, int w, int h, int stride);

// Where a picture has anything to show, and where it hides what lies under it: which blocks of
// 8 × 8 texels hold a texel with alpha above 0, and which hold only texels of alpha 255, each
// summed so that any rectangle is asked about at once.
class AlphaBlocks {
  public:
    static constexpr int kBlock = 8;
    void build(const std::uint8_t* rgba, int w, int h, int stride);
    bool built() const { return !sums_.empty(); }
    // Some texel of `texels` (clipped to the picture) is not fully transparent.
    bool any(PixelRect texels) const;
    // Every texel of `texels` (clipped to the picture, where clamped sampling takes it) lies in a
    // block of alpha 255 only; false for nothing at all or when never built.
    bool opaque(PixelRect texels) const;
    // Some block holds only alpha 255.
    bool anyOpaque() const { return !solid_.empty() && solid_.back() > 0; }
    // The blocks under texels [t0, t1) of the x (or y) axis, clipped to the picture; false
    // when none.
    bool blocksAcross(int t0, int t1, bool y, int& b0, int& b1) const;
    // Every block of [bx0, bx1) × [by0, by1) holds only alpha 255 (built, ranges in the picture).
    bool solid(int bx0, int by0, int bx1, int by1) const {
        auto at = [&](int bx, int by) { return solid_[static_cast<size_t>(by) * (bw_ + 1) + bx]; };
        return at(bx1, by1) - at(bx0, by1) - at(bx1, by0) + at(bx0, by0) == (bx1 - bx0) * (by1 - by0);
    }

  private:
    int w_ = 0, h_ = 0, bw_ = 0, bh_ = 0;
    std::vector<int> sums_;   // (bw + 1) × (bh + 1) prefix sums of non-empty blocks
    std::vector<int> solid_;  // ... and of blocks of alpha 255 only
};

// An upright quad's picture along one axis of the target: the quad's edges at screen
// coordinates s0 and s1 show texel coordinates t0 and t1 (in texels), linearly between.
struct AxisMap {
    float s0 = 0, s1 = 0, t0 = 0, t1 = 0;
};

// The pixels of `inside` (pixels an upright quad fills) whose sampled texels all lie in blocks
// of alpha 255, `margin` texels round each pixel centre's texel coordinate included: tiles of
// `cell` pixels on a grid from the target's corner, as rectangles (runs of a tile row). Such
// pixels are decided by the quad alone at full vertex alpha.
void opaqueCells(const AlphaBlocks& blocks, AxisMap x, AxisMap y, PixelRect inside, int cell,
                 float margin, std::vector<PixelRect>& out);

// One bit per target pixel: set where the frame's picture no longer depends on anything drawn
// before (an opaque quad drawn later covers it).
class Coverage {
  public:
    // All clear, for a w × h target. Keeps its storage.
    void reset(int w, int h);
    int width() const { return w_; }
    int height() const { return h_; }
    // Sets the pixels of `r` (clipped to the target).
    void mark(PixelRect r);
    // Every pixel of `r` inside the target is set (a rectangle wholly outside is covered).
    bool covered(PixelRect r) const;
    // The part of `r` (clipped to the target) still to be drawn, as rectangles made of tiles of
    // `tile` pixels on a grid from the target's corner: a tile with any clear pixel in `r` is
    // kept. False (and `out` undefined) when that would take more than `maxRects`.
    bool uncovered(PixelRect r, int tile, std::vector<PixelRect>& out, size_t maxRects) const;
    // The same, keeping only tiles that also pass `wanted(tile)`; more than `maxRects`
    // rectangles become their bounding box.
    template <class Wanted>
    void pieces(PixelRect r, int tile, std::vector<PixelRect>& out, size_t maxRects,
                Wanted&& wanted) const;
    // The same without the bounding box: false when more than `maxRects` rectangles. With
    // `open` false, tiles are kept by `wanted` alone (clear or not).
    template <class Wanted>
    bool exactPieces(PixelRect r, int tile, std::vector<PixelRect>& out, size_t maxRects,
                     bool open, Wanted&& wanted) const {
        return runs(r, tile, out, maxRects, [&](PixelRect t) {
            return (!open || tileOpen(t.x0, t.y0, t.x1, t.y1)) && wanted(t);
        });
    }

  private:
    template <class Keep>
    bool runs(PixelRect r, int tile, std::vector<PixelRect>& out, size_t maxRects, Keep&& keep) const;
    bool tileOpen(int x0, int y0, int x1, int y1) const;
    bool rowCovered(int y, int x0, int x1) const;
    int w_ = 0, h_ = 0, words_ = 0;
    std::vector<std::uint64_t> bits_;
};

// Which tiles of the target a frame must repaint when the target still holds the last frame drawn
// into it: per tile, a hash folding in draw order everything that reaches it (and the clear
// colour), compared with the held frame's. Tiles lie on a grid from the target's corner.
class Damage {
  public:
    static constexpr int kTile = 32;
    static std::uint64_t fold(std::uint64_t h, std::uint64_t v) {
        h = (h ^ v) * 0x9E3779B97F4A7C15ull;
        return h ^ (h >> 29);
    }
    // A new frame for a w × h target; every tile starts from `seed`. Keeps its storage.
    void begin(int w, int h, std::uint64_t seed);
    // Folds a quad reaching the pixels of `reach` into the tiles under it.
    void add(PixelRect reach, std::uint64_t quad);
    // Compares the frame with the one held (every tile damaged when there is none, its size
    // differs, or `all`) and holds it instead.
    void finish(bool all);
    // The target no longer holds the last frame (drawn elsewhere, drawn in full without us).
    void drop() { held_ = false; }
    int width() const { return w_; }
    int height() const { return h_; }
    bool everything() const { return count_ == cols_ * rows_; }
    int tiles() const { return count_; }
    long long pixels() const;
    // Some tile under `r` is damaged.
    bool any(PixelRect r) const;
    // Every tile under `r` (clipped to the target) is damaged.
    bool all(PixelRect r) const;
    // Damages every tile under `r`; true when that added any.
    bool spread(PixelRect r);
    // The damaged tiles as rectangles, runs of a tile row merged with the same run above.
    void rects(std::vector<PixelRect>& out) const;

  private:
    bool cell(PixelRect r, int& tx0, int& ty0, int& tx1, int& ty1) const;
    int w_ = 0, h_ = 0, cols_ = 0, rows_ = 0, count_ = 0;
    int heldW_ = -1, heldH_ = -1;
    bool held_ = false;
    std::vector<std::uint64_t> cur_, last_;
    std::vector<std::uint8_t> dirty_;
};

template <class Keep>
bool Coverage::runs(PixelRect r, int tile, std::vector<PixelRect>& out, size_t maxRects,
                    Keep&& keep) const {
    out.clear();
    r = {r.x0 < 0 ? 0 : r.x0, r.y0 < 0 ? 0 : r.y0, r.x1 > w_ ? w_ : r.x1, r.y1 > h_ ? h_ : r.y1};
    if (r.empty()) return true;
    tile = tile < 1 ? 1 : tile;
    for (int ty = r.y0 / tile; ty * tile < r.y1; ++ty) {
        const int y0 = r.y0 > ty * tile ? r.y0 : ty * tile;
        const int y1 = r.y1 < (ty + 1) * tile ? r.y1 : (ty + 1) * tile;
        int runStart = -1;
        for (int tx = r.x0 / tile;; ++tx) {
            const bool inside = tx * tile < r.x1;
            bool open = false;
            int x0 = 0, x1 = 0;
            if (inside) {
                x0 = r.x0 > tx * tile ? r.x0 : tx * tile;
                x1 = r.x1 < (tx + 1) * tile ? r.x1 : (tx + 1) * tile;
                open = keep(PixelRect{x0, y0, x1, y1});
            }
            if (open && runStart < 0) runStart = x0;
            if (!open && runStart >= 0) {
                const int runEnd = inside ? x0 : r.x1;
                // A run under the same run of the tile row above extends it.
                PixelRect* above = nullptr;
                for (PixelRect& p : out)
                    if (p.x0 == runStart && p.x1 == runEnd && p.y1 == y0) above = &p;
                if (above)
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

template <class Wanted>
void Coverage::pieces(PixelRect r, int tile, std::vector<PixelRect>& out, size_t maxRects,
                      Wanted&& wanted) const {
    PixelRect box{1 << 30, 1 << 30, -(1 << 30), -(1 << 30)};
    bool any = false;
    auto keep = [&](PixelRect t) {
        if (!tileOpen(t.x0, t.y0, t.x1, t.y1) || !wanted(t)) return false;
        box = {box.x0 < t.x0 ? box.x0 : t.x0, box.y0 < t.y0 ? box.y0 : t.y0,
               box.x1 > t.x1 ? box.x1 : t.x1, box.y1 > t.y1 ? box.y1 : t.y1};
        any = true;
        return true;
    };
    if (runs(r, tile, out, maxRects, keep)) return;
    // Too many: every tile once more, for the bounding box alone.
    out.clear();
    r = {r.x0 < 0 ? 0 : r.x0, r.y0 < 0 ? 0 : r.y0, r.x1 > w_ ? w_ : r.x1, r.y1 > h_ ? h_ : r.y1};
    tile = tile < 1 ? 1 : tile;
    for (int y = r.y0 / tile * tile; y < r.y1; y += tile)
        for (int x = r.x0 / tile * tile; x < r.x1; x += tile)
            keep(PixelRect{x > r.x0 ? x : r.x0, y > r.y0 ? y : r.y0,
                           x + tile < r.x1 ? x + tile : r.x1, y + tile < r.y1 ? y + tile : r.y1});
    if (any) out.push_back(box);
}

}  // namespace eng::render
