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

  private:
    bool rowCovered(int y, int x0, int x1) const;
    int w_ = 0, h_ = 0, words_ = 0;
    std::vector<std::uint64_t> bits_;
};

}  // namespace eng::render
