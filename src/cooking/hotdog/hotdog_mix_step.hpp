#pragma once
// The bun-filling scene's step controller: counts the filled buns and arms the next one. The
// buns guide with the finger themselves, so the controller has none of its own.
#include "cooking/common/cooking.hpp"

namespace game::hotdog {

class HotdogMixStep : public cooking::StepController {
  public:
    void Start() override;

  protected:
    void onCount(int v) override;
};

// The attention animation of a bun or a sausage waiting to be picked up: squash, stretch,
// back to round, rest, forever.
void mixAttention(eng::tw::Sequence& seq, eng::Object& item);

// Lifts a dragged item out of its home into `layer`, drawn above the rest of the scene, and
// puts it back where it was in its home.
struct DragHome {
    eng::Ref<eng::Object> parent;
    int index = 0;
    void lift(eng::Object& item, eng::Object* layer);
    void restore(eng::Object& item);
};

}  // namespace game::hotdog
