#pragma once
// The tongs of the frying scene. Armed, they bounce for attention and guide the child to the next
// sausage; a sausage they touch hangs in their grip, and dropped into the pan it stays there.
// After the third the frying runs by itself for 10 s.
#include "cooking/common/cooking.hpp"

namespace game::hotdog {

class HotdogStep;

class HotdogClamp : public eng::Component {
  public:
    static constexpr int wait = cooking::kWait;
    static constexpr int shouldDo = 1;
    static constexpr int done = cooking::kDone;

    eng::Ref<HotdogStep> steps;
    eng::Ref<eng::Object> sausages;    // the plate's sausages, re-stacked by number
    eng::Ref<eng::Object> sausagePos;  // the grip point, a child of the tongs
    eng::Ref<eng::Object> pan;         // where the finger points while a sausage is held
    eng::Ref<eng::Object> oil;         // the oil's picture; it fades while frying
    eng::Ref<eng::Object> slider;
    eng::Ref<eng::Object> smoke;
    eng::Ref<eng::Object> nowSausage;
    eng::Vec3 oldPos;
    eng::tw::Sequence seq;  // the attention animation
    eng::Ref<eng::Object> finger;
    eng::Ref<eng::Object> nowPointObj;  // the first sausage still on the plate
    eng::tw::Tween tween;

    int state() const { return state_; }
    void setState(int v);
    bool isUsing() const { return isUsing_; }
    int count() const { return count_; }

    void Start() override;
    void OnDestroy() override;
    void OnTriggerEnter(eng::Object& other) override;

    void OnButtonDown();
    void OnButtonStay();
    void OnButtonUp();

    eng::Routine PlayerTips();
    eng::Routine PlayerTipsPan();
    float MoveFingerToShowHowToDo(eng::Vec3 originPos, eng::Vec3 targetPos);

  private:
    void setIsUsing(bool v);
    void setCount(int v);
    void startAnimation();
    void startFrying();

    int state_ = wait;
    bool isUsing_ = false;
    int count_ = 0;
    cooking::Grip grip_;  // drag and release act only for a press that picked the item up
    eng::tw::Tween fill_, oilFade_;
};

}  // namespace game::hotdog
