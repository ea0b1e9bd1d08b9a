#pragma once
// The draining spoon of the frying scene: it waits until the fries are in the oil, scoops them
// once they are fried and tips them onto the plate. It moves by its 2D physics body.
#include "cooking/common/cooking.hpp"
#include "engine/core/math.hpp"
#include "engine/tween/tween.hpp"

namespace game::fries {

class FryFries;

class FryFriesSpoonful : public eng::Component {
  public:
    static constexpr int wait = cooking::kWait;
    static constexpr int inBasket = 1;
    static constexpr int colleted = 2;
    static constexpr int done = cooking::kDone;
    // How the empty spoon lies at rest, in degrees.
    static constexpr float kRestAngle = -45;
    // Where a loaded spoon let go off the plate rests, from the fryer's centre in world units:
    // across the back of the fryer's rim, the scoop over the oil.
    static constexpr eng::Vec3 kOnRim{13, 7, 0};

    eng::Ref<eng::Object> fries;              // carries FryFries
    eng::Ref<eng::Object> fries_in_spoonful;  // fries lying in the spoon, shown once collected
    eng::Ref<eng::Object> machine;            // the loaded spoon rests by the fryer
    eng::Ref<eng::Object> plate;              // trigger "plate"; where the fries go
    eng::Vec3 oldPos{};
    eng::tw::Sequence seq;  // the attention wiggle

    int state() const { return state_; }
    // Stores first, then performs the entry actions of the new state.
    void setState(int v);
    void DoAnimation();

    void Start() override;
    void OnButtonDown();
    void OnButtonStay();
    void OnButtonUp();
    void OnTriggerEnter(eng::Object& other) override;

  private:
    FryFries* friesItem() const;
    int state_ = wait;
    cooking::Grip grip_;
};

}  // namespace game::fries
