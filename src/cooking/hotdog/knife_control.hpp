#pragma once
// The bread knife of the slicing scene, shared by every bun. It wiggles once a bun's cutting
// line is fully drawn; dragged over the line it cuts away each dash it touches, and the
// fifteenth cut finishes the bun.
#include "cooking/common/cooking.hpp"

namespace game::hotdog {

class KnifeControl : public eng::Component {
  public:
    static constexpr int wait = cooking::kWait;
    static constexpr int shouldDo = 1;
    static constexpr int done = cooking::kDone;

    eng::Ref<eng::Object> nowBun;
    eng::Vec3 oldPos;
    eng::Ref<eng::Object> shadow;  // child 0, hidden while the knife is held
    eng::Vec3 oldScale;
    eng::tw::Sequence seq;  // the attention wiggle

    int state() const { return state_; }
    void setState(int v);
    int line_count() const { return line_count_; }
    void setLineCount(int v);

    void Start() override;
    void OnDestroy() override;
    void OnTriggerEnter(eng::Object& other) override;
    void OnTriggerExit(eng::Object& other) override;

    void OnButtonDown();
    void OnButtonStay();
    void OnButtonUp();

  private:
    void setSortingOrder(int order);

    int state_ = wait;
    int line_count_ = 15;
    cooking::Grip grip_;  // drag and release act only for a press that picked the item up
};

}  // namespace game::hotdog
