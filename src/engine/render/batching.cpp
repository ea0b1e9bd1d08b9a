#include "engine/render/batching.hpp"

#include <algorithm>

namespace eng::render {

namespace {
// Calls a quad may move back past: bounds a frame's work whatever it holds.
constexpr int kMaxPast = 512;

bool overlap(const PixelRect& a, const PixelRect& b) {
    return !a.empty() && !b.empty() && a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1;
}
}  // namespace

void Batches::clear() {
    calls_.clear();
    next_.clear();
    reach_.clear();
}

bool Batches::reaches(const Call& c, const PixelRect& r) const {
    if (!overlap(c.box, r)) return false;
    for (int q = c.head; q >= 0; q = next_[static_cast<size_t>(q)])
        if (overlap(reach_[static_cast<size_t>(q)], r)) return true;
    return false;
}

int Batches::add(std::uint64_t state, PixelRect reach, bool joinable, bool far) {
    const int quad = static_cast<int>(next_.size());
    next_.push_back(-1);
    reach_.push_back(reach);
    joinable = joinable && state != 0;
    int into = -1;
    if (joinable) {
        // Only the latest call of the state can take it: to reach an earlier one it would have
        // to pass that one's quads as well.
        const int last = static_cast<int>(calls_.size()) - 1;
        const int stop = far ? std::max(0, last - kMaxPast) : std::max(0, last);
        for (int c = last; c >= stop; --c) {
            const Call& call = calls_[static_cast<size_t>(c)];
            if (call.joinable && call.state == state) {
                into = c;
                break;
            }
            if (reaches(call, reach)) break;
        }
    }
    if (into < 0) {
        Call c;
        c.state = state;
        c.box = reach;
        c.head = c.tail = quad;
        c.count = 1;
        c.joinable = joinable;
        calls_.push_back(c);
        return static_cast<int>(calls_.size()) - 1;
    }
    Call& c = calls_[static_cast<size_t>(into)];
    if (reach.empty()) {
        // Touches nothing: adds nothing to the box.
    } else if (c.box.empty()) {
        c.box = reach;
    } else {
        c.box = {std::min(c.box.x0, reach.x0), std::min(c.box.y0, reach.y0), std::max(c.box.x1, reach.x1),
                 std::max(c.box.y1, reach.y1)};
    }
    next_[static_cast<size_t>(c.tail)] = quad;
    c.tail = quad;
    ++c.count;
    return into;
}

}  // namespace eng::render
