#pragma once
// The frying scene's step controller: light the stove, pour the oil, fry the sausages with the
// tongs, switch the stove off.
#include "cooking/common/cooking.hpp"

namespace game::hotdog {

class HotdogStep : public cooking::StepController {
  public:
    eng::Ref<eng::Object> oil;  // the oil spot in the pan, where the finger points

    void Start() override;
    void StopPlayerTip(std::string tipName) override;
    // The tap hint over the stove button: the finger blinks twice, pressing down as it shows.
    eng::Routine FingerStay(eng::Vec3 pos);

  protected:
    void onCount(int v) override;
};

}  // namespace game::hotdog
