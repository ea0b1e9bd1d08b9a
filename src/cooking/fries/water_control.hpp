#pragma once
// The tap of the washing scene: an image button that opens (the stream falls, the basin fills)
// and later closes, each time only when the step controller has made it the tap's turn.
#include "engine/core/component.hpp"
#include "engine/core/handle.hpp"
#include "engine/core/object.hpp"
#include "engine/core/sprite.hpp"
#include "engine/tween/tween.hpp"

namespace game::fries {

class WaterControl : public eng::Component {
  public:
    eng::Ref<eng::Object> steps;  // carries WashStep
    eng::Ref<eng::Object> waterStream;
    eng::Ref<eng::Object> waterInBasen;
    eng::Sprite openSprite;
    eng::Sprite oldSprite;  // the closed tap, taken from the image on the first frame
    eng::tw::Sequence waterSeq;
    eng::tw::Sequence seq;  // the attention wiggle

    bool isWait() const { return isWait_; }
    // While true the tap ignores presses; clearing it starts the wiggle.
    void setIsWait(bool v);

    void Start() override;
    void WaterKey();
    void DoAnimation();

  private:
    void open(eng::Object& stream, eng::Object& basin);
    void close(eng::Object& stream, eng::Object& basin);

    bool isWait_ = true;
};

}  // namespace game::fries
