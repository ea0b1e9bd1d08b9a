#pragma once
// A fried sausage waiting beside the buns. It ignores the child until the bun that has just
// opened arms it; then it wiggles and can be dragged onto that bun, which takes it in. Child 0
// is its rest marker, hidden while it is held.
#include "cooking/common/cooking.hpp"
#include "cooking/hotdog/hotdog_mix_step.hpp"

namespace game::hotdog {

class HotdogCookedSausage : public eng::Component {
  public:
    eng::Ref<HotdogMixStep> steps;  // its object carries the sausage while it is dragged
    eng::Vec3 oldPos;
    eng::tw::Sequence seq;

    bool isWait() const { return isWait_; }
    // False starts the attention animation; true is only stored.
    void setIsWait(bool v);

    void Start() override;
    void OnDestroy() override;
    void OnButtonDown();
    void OnButtonStay();
    void OnButtonUp();

  private:
    bool isWait_ = true;
    DragHome home_;
    cooking::Grip grip_;
};

}  // namespace game::hotdog
