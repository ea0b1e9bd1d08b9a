#pragma once
// One potato of the cutting scene. Dragged from its basket slot onto the board, it turns into
// five pieces with a cut line to follow; the knife cuts four times one way and, once the slices
// are stacked and turned, twice the other way; the fries then slide onto a free place on the
// plate. The potato also guides the knife with the finger.
#include <string>

#include "cooking/common/cooking.hpp"

namespace game::fries {

class CutStep;
class CutKnife;

class CutPotato : public eng::Component {
  public:
    static constexpr int wait = cooking::kWait;
    static constexpr int inBasket = 1;
    static constexpr int inBoard = 2;
    static constexpr int done = cooking::kDone;

    eng::Ref<CutStep> steps;
    eng::Ref<eng::Object> inBasketPos;  // home slot in the basket
    eng::Ref<eng::Object> potatos;      // the basket's slots (as on the controller)
    // The potato on the board as five pieces, the four lines between them, and the five
    // slices where they land once cut off.
    eng::Ref<eng::Object> first_cut_potatos;
    eng::Ref<eng::Object> first_cut_lines;
    eng::Ref<eng::Object> first_done_potatos;
    // The turned stack of slices as three pieces, its two lines, and the three bundles of fries.
    eng::Ref<eng::Object> second_cut_potatos;
    eng::Ref<eng::Object> second_cut_lines;
    eng::Ref<eng::Object> second_done_potatos;
    eng::Ref<CutKnife> knife;
    eng::Ref<eng::Object> borad;       // where the potato sits on the board
    eng::Ref<eng::Object> inPlatePos;  // the plate; each child is a place for one potato's fries
    eng::Vec3 oldPos;
    eng::Ref<eng::Object> target;  // the line the finger points to
    eng::Ref<eng::Object> finger;
    eng::tw::Tween tween;

    int state() const { return state_; }
    void setState(int v);
    int line_count() const { return line_count_; }
    void setLineCount(int n);

    void Start() override;
    void OnDestroy() override;

    // The piece the next cut separates: the knife rides on it during the stroke.
    eng::Object* GetNowKnifeParent();
    void SetNextState();

    void OnButtonDown();
    void OnButtonStay();
    void OnButtonUp();
    void OnTriggerEnter(eng::Object& other) override;

    eng::Routine PlayerTips();
    float MoveFingerToShowHowToDo(eng::Vec3 originPos, eng::Vec3 targetPos);
    void StopPlayerTip(std::string tipName);
    // Stops any gesture still under way first, so a restart never runs two at once.
    void RestartPlayerTips();

  private:
    void guideTo(eng::Object* line);
    eng::Object* freePlatePlace() const;

    int state_ = wait;
    cooking::Grip grip_;
    int line_count_ = 0;
    eng::tw::Sequence seq_;  // the pieces' moves after the current cut
};

}  // namespace game::fries
