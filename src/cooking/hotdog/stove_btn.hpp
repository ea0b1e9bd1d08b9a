#pragma once
// The stove's button: tapped once it lights the stove, tapped again after the frying it switches
// the stove off and the sausages stop bubbling. It only reacts while armed.
#include "cooking/common/cooking.hpp"
#include "engine/core/sprite.hpp"

namespace game::hotdog {

class HotdogStep;

class StoveBtn : public eng::Component {
  public:
    eng::Ref<HotdogStep> steps;
    eng::Ref<eng::Object> sausages;
    eng::Sprite offImg;  // the picture at the start: the stove is off
    eng::Sprite onImg;
    eng::Ref<eng::Object> flame;  // the burner's flame, shown while the stove is on
    eng::tw::Sequence seq;        // the attention animation

    bool lockKey() const { return lockKey_; }
    // True: the button bounces for attention and takes taps. False: still, at scale one.
    void setLockKey(bool v);

    void Start() override;
    void OnDestroy() override;
    void ChangImage();

  private:
    bool lockKey_ = false;
};

}  // namespace game::hotdog
