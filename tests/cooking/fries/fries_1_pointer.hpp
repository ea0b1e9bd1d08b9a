#pragma once
// Drives the mouse pointer of an engine test the way a child's finger moves: one pointer event
// per frame, so every drag step reaches the scene's handlers and the physics between them.
#include <functional>
#include <utility>

#include "engine/core/math.hpp"
#include "engine/ui/input.hpp"

namespace testing_support {

class ChildFinger {
  public:
    explicit ChildFinger(std::function<void()> frame) : frame_(std::move(frame)) {}

    void press(eng::Vec2 at) {
        at_ = at;
        push(eng::input::PointerKind::Down);
    }
    // A straight drag in `steps` frame-sized moves.
    void moveTo(eng::Vec2 to, int steps = 12) {
        eng::Vec2 from = at_;
        for (int k = 1; k <= steps; ++k) {
            float f = static_cast<float>(k) / steps;
            at_ = from + (to - from) * f;
            push(eng::input::PointerKind::Move);
        }
    }
    // Back and forth across `centre`, `dx` either side, one move per frame.
    void rub(eng::Vec2 centre, float dx, int moves) {
        for (int k = 0; k < moves; ++k) {
            at_ = centre + eng::Vec2{k % 2 == 0 ? dx : -dx, 0};
            push(eng::input::PointerKind::Move);
        }
    }
    void release() { push(eng::input::PointerKind::Up); }
    void tap(eng::Vec2 at) {
        press(at);
        release();
    }
    eng::Vec2 at() const { return at_; }

  private:
    void push(eng::input::PointerKind kind) {
        eng::input::pushPointer({kind, -1, at_});
        frame_();
    }
    std::function<void()> frame_;
    eng::Vec2 at_{};
};

}  // namespace testing_support
