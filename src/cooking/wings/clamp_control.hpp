#pragma once
// The tongs of the frying scene: awake once the wings have fried, they pick a wing out of the oil
// and lay it on the plate, three times; then they go home for good.
#include "cooking/common/cooking.hpp"
#include "engine/core/math.hpp"
#include "engine/tween/tween.hpp"

namespace game::wings {

class WingOilStep;

class ClampControl : public eng::Component {
  public:
    static constexpr int wait = cooking::kWait;
    static constexpr int shouldDo = 1;
    static constexpr int done = cooking::kDone;
    static constexpr int kWings = 3;
    static constexpr float kRestAngle = 25;
    static constexpr float kRestScale = 0.7f;

    eng::Ref<eng::Object> steps;    // carries WingOilStep
    eng::Ref<eng::Object> wings;    // the wings' parent
    eng::Ref<eng::Object> wingPos;  // the grip point a picked wing hangs from
    eng::Ref<eng::Object> plate;
    eng::Ref<eng::Object> finger;
    eng::Ref<eng::Object> nowWing;      // the wing being held
    eng::Ref<eng::Object> nowPointObj;  // the first wing still frying
    eng::Vec3 oldPos{};                 // local home
    cooking::Grip grip_;  // drag and release act only for a press that picked the item up
    bool keyPlayerTips = false;
    eng::tw::Sequence seq;  // the attention wiggle
    eng::tw::Tween tween;

    int state() const { return state_; }
    void setState(int v);
    int count() const { return count_; }
    void setCount(int v);
    bool isUsing() const { return isUsing_; }
    void setIsUsing(bool v);

    void Start() override;
    void Update() override;
    void OnClick();
    void OnButtonUp();
    void OnTriggerEnter(eng::Object& other) override;

    eng::Routine PlayerTips();
    eng::Routine PlayerTipsPlate();
    float MoveFingerToShowHowToDo(eng::Vec3 originPos, eng::Vec3 targetPos);

  private:
    WingOilStep* controller() const;
    void rest();
    int state_ = wait;
    int count_ = 0;
    bool isUsing_ = false;
};

}  // namespace game::wings
