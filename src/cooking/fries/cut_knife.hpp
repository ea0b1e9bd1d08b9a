#pragma once
// The knife of the cutting scene. It waits until a potato is on the board, then wiggles to be
// picked up; dragged across the potato's current line it makes one chopping stroke and hands
// the cut to the potato.
#include "cooking/common/cooking.hpp"

namespace game::fries {

class CutPotato;

class CutKnife : public eng::Component {
  public:
    eng::Ref<eng::Object> nowPotato;    // the potato on the board
    eng::Ref<eng::Object> knifeParent;  // its own parent, captured on the first frame
    eng::Vec3 oldPos;                   // its rest position, captured on the first frame
    // Presses since the last release or cut: the knife only follows a press that began on it.
    int point_count = 0;
    eng::tw::Sequence seq;     // the attention wiggle
    eng::tw::Sequence cutSeq;  // the chopping stroke

    bool isWait() const { return isWait_; }
    // True: the knife ignores the pointer and stops wiggling. False: it wiggles.
    void setIsWait(bool v);

    void Start() override;
    void OnDestroy() override;

    void DoAnimation();
    void CutAnimation();

    void OnButtonDown();
    void OnButtonStay();
    void OnButtonUp();
    void OnTriggerEnter(eng::Object& other) override;

  private:
    CutPotato* potato() const;
    bool isWait_ = true;
    cooking::Grip grip_;
};

}  // namespace game::fries
