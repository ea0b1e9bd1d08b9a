#pragma once
// The coating scene's controller: it starts the first wing and counts the finished ones; the
// wings hand the turn on to each other.
#include "cooking/common/cooking.hpp"

namespace game::wings {

class StepWingEggBread : public cooking::StepController {
  public:
    void Start() override;

  protected:
    void onCount(int v) override;
};

}  // namespace game::wings
