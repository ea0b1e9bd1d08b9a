#pragma once
// The frying scene's controller: three wings go into the fryer, fry together for 10 s, and the
// tongs lift each onto the plate. The stove hums from start to end.
#include "cooking/common/cooking.hpp"

namespace game::wings {

class WingOilStep : public cooking::StepController {
  public:
    static constexpr int kWings = 3;
    static constexpr float kFryingSeconds = 10;

    eng::Ref<eng::Object> oilMachine;  // the fryer (OilMachine); its trigger is "machine"
    eng::Ref<eng::Object> slider;      // frying progress, hidden until the three are in
    eng::Ref<eng::Object> nowPointObj; // where the finger points

    void Start() override;
    eng::Routine PlayerTips();

  protected:
    void onCount(int v) override;
};

}  // namespace game::wings
