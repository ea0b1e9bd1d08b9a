#pragma once
// Fewer draw calls for the same pixels. On llvmpipe every change of texture between two calls
// costs the drawing thread tens of microseconds and the rasteriser more, so a frame of many small
// pictures (a level grid: a button, its outline and its number, over and over) pays for the
// changes more than for its pixels. A quad may go out with an earlier call of the same state
// when nothing queued between that call and the quad reaches any pixel the quad reaches: every
// pixel then sees the same quads in the same order, so the picture is the same to the bit.
// Kept apart from the renderer so the order it makes can be checked without a window.
#include <cstdint>
#include <vector>

#include "engine/render/coverage.hpp"

namespace eng::render {

class Batches {
  public:
    // A new frame. Keeps its storage.
    void clear();
    // The next quad in drawing order: `state` names everything its call is drawn with (equal
    // states may share a call), `reach` the pixels it may touch. A quad that is not `joinable`
    // gets a call of its own, and so does one whose state is 0; either still keeps later quads
    // from moving past it. `far`: it may join any earlier call it can reach, else only the last.
    // Returns the quad's call.
    int add(std::uint64_t state, PixelRect reach, bool joinable, bool far = true);
    int calls() const { return static_cast<int>(calls_.size()); }
    // The quads (by the order they were added) of call `c`, in drawing order: from first(c)
    // through next() until -1.
    int first(int c) const { return calls_[static_cast<size_t>(c)].head; }
    int next(int quad) const { return next_[static_cast<size_t>(quad)]; }
    int size(int c) const { return calls_[static_cast<size_t>(c)].count; }

  private:
    struct Call {
        std::uint64_t state = 0;
        PixelRect box;  // around every member's reach
        int head = -1, tail = -1, count = 0;
        bool joinable = false;
    };
    bool reaches(const Call& c, const PixelRect& r) const;
    std::vector<Call> calls_;
    std::vector<int> next_;
    std::vector<PixelRect> reach_;
};

}  // namespace eng::render
