#pragma once
// The salt shaker of the batter scene: on its turn it hops to be noticed; over the bowl it tips,
// shakes twice and pours, the salt showing in the bowl, then goes home.
#include "cooking/common/cooking.hpp"
#include "engine/core/math.hpp"
#include "engine/tween/tween.hpp"

namespace game::wings {

class StepControl;

class SaltControl : public eng::Component {
  public:
    static constexpr int wait = cooking::kWait;
    static constexpr int shouldDo = 1;
    static constexpr int done = cooking::kDone;
    // Where the shaker tips, up and to the left of the salt in the bowl (world units), so that
    // its cap, turned down to the right, comes over the batter.
    static constexpr eng::Vec3 kPourFrom{-6, 9, 0};
    static constexpr float kPourAngle = -125;

    eng::Ref<eng::Object> bowl;          // carries StepControl
    eng::Ref<eng::Object> eggInBowl;     // the salt in the bowl, grown in while pouring
    eng::Ref<eng::Object> saltParticle;  // the falling salt, hidden until it pours
    eng::Vec3 oldPos{};                  // local home, taken on the first frame
    cooking::Grip grip_;  // drag and release act only for a press that picked the item up
    eng::tw::Sequence seq;  // the attention wiggle

    int state() const { return state_; }
    // Stores first, then performs the entry actions of the new state.
    void setState(int v);
    void DoAnimation();
    void SaltAnimation();

    void Start() override;
    void Update() override;
    void OnClick();
    void OnButtonUp();

  private:
    StepControl* controller() const;
    int state_ = wait;
    eng::tw::Sequence pour_;
};

}  // namespace game::wings
