#pragma once
// The basket of fries in the frying scene. It is also the scene's controller: it guides the
// finger, fries for 15 s once dropped into the fryer, and ends the scene when the spoon has
// tipped the fries onto the plate.
#include <string>

#include "cooking/common/cooking.hpp"
#include "engine/core/math.hpp"

namespace game::fries {

class FryFriesSpoonful;
class OilMachine;

class FryFries : public cooking::StepController {
  public:
    static constexpr int inBasket = 1;
    static constexpr int inOil = 2;
    static constexpr int fried = 3;
    static constexpr int done = cooking::kDone;
    static constexpr float kFryingSeconds = 15;

    eng::Ref<eng::Object> spoonful;    // carries FryFriesSpoonful
    eng::Ref<eng::Object> inSpoonful;  // where collected fries ride inside the spoon
    eng::Ref<eng::Object> machine;     // the fryer (OilMachine); its trigger is "machine"
    eng::Ref<eng::Object> slider;      // frying progress, hidden until frying starts
    eng::Ref<eng::Object> fries;       // the fries in the oil; each child's first child browns
    eng::Vec3 oldPos{};                // rest position, taken on the first frame

    int state() const { return state_; }
    // Stores first, then performs the entry actions of the new state.
    void setState(int v);

    void Start() override;
    void OnButtonDown();
    void OnButtonStay();
    void OnButtonUp();
    void OnTriggerEnter(eng::Object& other) override;

  private:
    void enterOil();
    void finish();
    void startTips();
    OilMachine* oilMachine() const;
    FryFriesSpoonful* spoon() const;

    int state_ = 0;
    cooking::Grip grip_;
};

}  // namespace game::fries
