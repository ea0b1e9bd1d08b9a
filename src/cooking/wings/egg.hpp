#pragma once
// One of the three eggs of the batter scene: on its turn it wiggles and can be dragged; over the
// bowl it cracks open frame by frame and becomes its yolk in the bowl.
#include <string>

#include "cooking/common/cooking.hpp"
#include "engine/core/math.hpp"
#include "engine/tween/tween.hpp"

namespace game::wings {

class StepControl;

class Egg : public eng::Component {
  public:
    static constexpr int wait = cooking::kWait;
    static constexpr int shouldDo = 1;
    static constexpr int done = cooking::kDone;
    // Where the egg cracks, above its yolk in the bowl (world units).
    static constexpr eng::Vec3 kCrackAbove{0, 10, 0};
    static constexpr double kFrameSeconds = 0.3;
    static constexpr int kCrackFrames = 4;
    static std::string frameName(int n);  // the sprite of cracking frame n, from 1

    eng::Ref<eng::Object> bowl;       // carries StepControl
    eng::Ref<eng::Object> eggInBowl;  // its yolk in the bowl, hidden until it has cracked
    eng::Vec3 oldPos{};               // local home, taken on the first frame
    cooking::Grip grip_;  // drag and release act only for a press that picked the item up
    eng::tw::Sequence seq;  // the attention wiggle

    int state() const { return state_; }
    // Stores first, then performs the entry actions of the new state.
    void setState(int v);

    void Start() override;
    void FixedUpdate() override;
    void OnClick();
    void OnButtonUp();
    eng::Routine EggAnimation();

  private:
    StepControl* controller() const;
    int state_ = wait;
};

// Shows a sprite on an object's image at the sprite's own size.
void showSprite(eng::Object* o, const eng::Sprite& sprite);

}  // namespace game::wings
