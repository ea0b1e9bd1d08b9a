#pragma once
// One bun of the filling scene. Its turn: it wiggles and the finger points to the cloth; dragged
// there it opens and arms a cooked sausage; when that sausage is dropped on it, it closes over
// the sausage and flies to its place on the serving plate, shrunk to half size.
//
// Children: 0 the rest marker (hidden while held), 1 the closed bun, 2 and 3 the opened bun's
// back and front; child 0 of child 3 is the sausage lying in the bun, shown once it is filled.
#include "cooking/common/cooking.hpp"
#include "cooking/hotdog/hotdog_mix_step.hpp"

namespace game::hotdog {

class HotdogBun : public eng::Component {
  public:
    static constexpr int wait = cooking::kWait;
    static constexpr int outTable = 1;
    static constexpr int inTable = 2;
    static constexpr int done = cooking::kDone;

    eng::Ref<HotdogMixStep> steps;  // its object also carries the dragged items
    eng::Ref<eng::Object> sausages;  // each child carries HotdogCookedSausage
    eng::Ref<eng::Object> rag;       // the cloth where the bun opens
    eng::Ref<eng::Object> plate;     // filled buns land relative to it
    eng::Ref<eng::Object> nowSausage;
    eng::Vec3 oldPos;
    eng::tw::Sequence seq;
    eng::Ref<eng::Object> finger;
    eng::Ref<eng::Object> nowPointObj;
    eng::tw::Tween tween;

    int state() const { return state_; }
    void setState(int v);

    void Start() override;
    void OnDestroy() override;
    void OnButtonDown();
    void OnButtonStay();
    void OnButtonUp();
    void OnTriggerEnter(eng::Object& other) override;

    eng::Routine PlayerTips();
    eng::Routine PlayerTipsSausage();
    float MoveFingerToShowHowToDo(eng::Vec3 originPos, eng::Vec3 targetPos);

    // Where a filled bun with this name's number lands, in world units.
    eng::Vec3 platePlace() const;

  private:
    void restartTips();
    void armSausage();
    void fill();

    int state_ = wait;
    DragHome home_;
    cooking::Grip grip_;
};

}  // namespace game::hotdog
