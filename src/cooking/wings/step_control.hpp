#pragma once
// The egg-batter scene's controller, on the bowl: three eggs, the salt and the spoon take their
// turns one after another, each 3 s after the previous one reached the bowl. Its finger works in
// the canvas's local units. The scene ends when the spoon has stirred the batter.
#include <string>

#include "cooking/common/cooking.hpp"
#include "engine/core/math.hpp"

namespace game::wings {

class Egg;
class SaltControl;
class SpoonControl;

class StepControl : public cooking::StepController {
  public:
    // Local units per second of the finger's glide.
    static constexpr float kFingerSpeed = 200;
    static constexpr double kTurnDelay = 3.0;

    void Start() override;
    void OnTriggerEnter(eng::Object& other) override;

    void StartNextEgg();
    void StartSalt();
    void StartNextSpoon();

    eng::Routine PlayerTips();
    eng::Routine PlayerTipsInBowl();
    float MoveFingerToShowHowToDo(eng::Vec3 originPos, eng::Vec3 targetPos);

  private:
    eng::Object* current() const;
    void startTips();
};

}  // namespace game::wings
