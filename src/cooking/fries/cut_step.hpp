#pragma once
// The cutting scene's step controller: counts the potatoes that have been cut into fries, arms
// the ones still in the basket and points from one of them to the board.
#include "cooking/common/cooking.hpp"

namespace game::fries {

class CutStep : public cooking::StepController {
  public:
    eng::Ref<eng::Object> board;    // the finger's target while a potato is to go on it
    eng::Ref<eng::Object> potatos;  // the basket's home slots; each slot's first child is a potato

    void Start() override;
    // Stops any gesture still under way first, so a restart never runs two at once.
    void RestartPlayerTips();

  protected:
    void onCount(int v) override;
};

}  // namespace game::fries
