#pragma once
// The oil bottle of the frying scene. Armed, it hops for attention; dragged onto the pan it flies
// over it, tips, pours for 3 s while the oil spreads, and flies home upright.
#include "cooking/common/cooking.hpp"

namespace game::hotdog {

class HotdogStep;

class OilBottle : public eng::Component {
  public:
    eng::Ref<HotdogStep> steps;
    eng::Ref<eng::Object> oil_in_pan;  // grows while the bottle pours
    eng::Vec3 oldPos;
    eng::tw::Sequence seq;  // the attention animation
    eng::Ref<eng::Object> oilParticle;
    // Where the bottle tips, from the oil spot (world units).
    eng::Vec3 pourOffset{14, 37, 0};

    bool lockKey() const { return lockKey_; }
    // True: the bottle hops for attention and can be dragged. False: the animation stops.
    void setLockKey(bool v);

    void Start() override;
    void OnDestroy() override;
    void OnTriggerEnter(eng::Object& other) override;

    void OnButtonDown();
    void OnButtonStay();
    void OnButtonUp();

  private:
    void startAnimation();
    void pour();

    bool lockKey_ = false;
    cooking::Grip grip_;  // drag and release act only for a press that picked the item up
    eng::tw::Sequence pour_;
    eng::tw::Tween grow_, turnBack_, flyHome_;
};

}  // namespace game::hotdog
