#pragma once
// One bun of the slicing scene. Dragged from the shelf onto the cloth, it settles and draws its
// cutting line one dash at a time; the knife cuts the dashes away, and after the last cut the
// sliced bun flies back, shrunk, beside its shelf place and the next bun starts. The last bun
// ends the scene. The bun also guides the child with the finger.
#include <vector>

#include "cooking/common/cooking.hpp"
#include "engine/ui/ui.hpp"

namespace game::hotdog {

class BunControl : public eng::Component {
  public:
    static constexpr int wait = cooking::kWait;
    static constexpr int in_shelf = 1;
    static constexpr int in_table = 2;
    static constexpr int done = cooking::kDone;

    eng::Ref<eng::Object> nextBun;  // empty on the last bun
    eng::Ref<eng::Object> knife;
    eng::Ref<eng::Object> rag;
    eng::Ref<eng::Object> blackLine;  // each child is one dash of the cutting line
    eng::Vec3 oldPos;
    // The bun's four looks, taken from its children on the first frame: on the cloth (0 its
    // shadow, 1 the bun) and on the shelf (2 its shadow, 3 the bun).
    eng::Ref<eng::Object> bun_in_plate, shadow_in_plate, bun, shadow;
    std::vector<eng::Ref<eng::Image>> lines;
    eng::Ref<eng::Object> finger;
    eng::tw::Tween tween;
    eng::Ref<eng::Object> NextSceneBtn;
    eng::Ref<eng::Object> SuccessParticle;

    int state() const { return state_; }
    void setState(int v);

    void Start() override;
    void OnDestroy() override;
    void OnTriggerEnter(eng::Object& other) override;

    void OnButtonDown();
    void OnButtonStay();
    void OnButtonUp();
    void AllDone();
    void ShowNextSceneBtn();

    eng::Routine PlayerTips(eng::Ref<eng::Object> nowPointObj);
    eng::Routine PlayerTipsKnife();
    eng::Routine ShowBlackLine();
    eng::Routine BlackLineAnimation();
    eng::Routine RecoverLinesScale(eng::Ref<eng::Image> line);
    float MoveFingerToShowHowToDo(eng::Vec3 originPos, eng::Vec3 targetPos);

  private:
    void announceCut();
    void enterTable();
    void enterDone();
    // A dash that has not been cut (a cut one is destroyed).
    eng::Image* lineAt(int i) const;

    int state_ = wait;
    cooking::Grip grip_;  // drag and release act only for a press that picked the item up
    eng::tw::Tween grow_, growShadow_;
    eng::tw::Tween flyPos_, flyScale_;
};

}  // namespace game::hotdog
