#pragma once
// A wing of the frying scene: dragged into the fryer it takes its slot in the oil, bubbles while
// it fries and browns; the tongs bring it back to where it lay, fried.
#include "cooking/common/cooking.hpp"
#include "engine/core/math.hpp"
#include "engine/core/sprite.hpp"
#include "engine/tween/tween.hpp"

namespace game::wings {

class WingOilStep;

// The bubbling of something in the oil: a bob up and down with a sway, from a random start.
eng::tw::Sequence bubbleInOil(eng::Object& o);

class WingOil : public eng::Component {
  public:
    static constexpr int out_oil = 1;
    static constexpr int in_oil = 2;
    static constexpr int fried_in_oil = 3;
    static constexpr int done = cooking::kDone;
    static constexpr float kFryingSeconds = 10;
    // Its slot in the fryer: from the fryer's place, one step to the left per slot (world units).
    static constexpr eng::Vec3 kFirstSlot{10, 10, 0};
    static constexpr eng::Vec3 kSlotStep{17, 0, 0};

    eng::Ref<eng::Object> steps;  // carries WingOilStep
    eng::Ref<eng::Object> wings;  // the wings' parent, with SetChildsTop
    eng::Sprite wing_in_oil, wing_out_fried, wing_in_fried;
    cooking::Grip grip_;  // drag and release act only for a press that picked the item up
    eng::Vec3 oldPos{};    // world home, where it also lies when done
    eng::Vec3 inOilPos{};  // world place of its slot in the fryer
    eng::tw::Sequence wingOil;

    int state() const { return state_; }
    // Stores first, then performs the entry actions of the new state.
    void setState(int v);
    void DoInOilAnimation();
    // The fried overlay: the first child of the wing's picture.
    eng::Object* overlay() const;
    void restack() const;

    void Start() override;
    void Update() override;
    void OnClick();
    void OnButtonUp();
    void OnTriggerEnter(eng::Object& other) override;

  private:
    WingOilStep* controller() const;
    bool takesPointer() const { return state_ != in_oil && state_ != fried_in_oil && state_ != done; }
    int state_ = 0;
};

}  // namespace game::wings
