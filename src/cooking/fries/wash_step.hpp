#pragma once
// The potato-washing scene's step controller: the tap on, three potatoes washed in any order,
// the tap off, then the success and the next-scene button.
#include <string>

#include "cooking/common/cooking.hpp"

namespace game::fries {

class WashStep : public cooking::StepController {
  public:
    // Sub-steps: stepObjs[0] and [4] are the tap, [1..3] the potatoes.
    static constexpr int kTapOn = 0;
    static constexpr int kFirstPotato = 1;
    static constexpr int kTapOff = 4;

    eng::Ref<eng::Object> water;    // the basin water: where the finger points while arming
    eng::Ref<eng::Object> potatos;  // slots whose first child is a potato

    void Start() override { setCount(kTapOn); }
    // The tap hint: the finger blinks twice over `pos`, then rests.
    eng::Routine FingerStay(eng::Vec3 pos) { return cooking::fingerStay(finger, pos); }
    // FingerStay shows the finger without a tween, so the finger is hidden here too.
    void StopPlayerTip(std::string tipName) override;

  protected:
    void onCount(int v) override;

  private:
    eng::Object* step(int i) const;
};

}  // namespace game::fries
