#pragma once
// A raw wing of the coating scene: on its turn it goes into the beaten egg, is rubbed there until
// coated, rolled in the crumbs and laid on the plate; then the next wing's turn begins. It shows
// the finger the way by itself.
#include "cooking/common/cooking.hpp"
#include "engine/core/math.hpp"
#include "engine/tween/tween.hpp"

namespace game::wings {

class StepWingEggBread;

class WingEggBread : public eng::Component {
  public:
    static constexpr int wait = cooking::kWait;
    static constexpr int shouldDo = 1;
    static constexpr int shouldCoverEgg = 2;
    static constexpr int hadCoverEgg = 3;
    static constexpr int hadCoverBread = 4;
    static constexpr int done = cooking::kDone;
    static constexpr float kFullRub = 96;
    static constexpr float kPixelsPerUnit = 100;
    // Where it lies when finished, from where it starts (local).
    static constexpr eng::Vec3 kToPlate{280, -10, 0};
    // The stirring sound plays while the wing is this near the egg bowl (world units).
    static constexpr float kNearBowl = 30;

    eng::Ref<eng::Object> nextGameObject;  // the wing whose turn comes next; none on the last
    eng::Ref<eng::Object> steps;           // carries StepWingEggBread
    eng::Ref<eng::Object> wing_egg;        // egg coating image; its alpha follows the rubbing
    eng::Ref<eng::Object> wing_bread;      // crumb coating image
    eng::Ref<eng::Object> bowl_egg, bowl_bread, plate;
    eng::Ref<eng::Object> nowPointObj;     // where the finger points
    eng::Ref<eng::Object> sliderBar;       // carries the rubbing progress Slider
    eng::Ref<eng::Object> finger;
    eng::Vec3 donePos{};
    eng::Vec3 oldPos{};                    // world home, moving with its progress
    cooking::Grip grip_;  // drag and release act only for a press that picked the item up
    float allDistance = kFullRub;
    eng::Vec3 mouseOldPos{};
    eng::tw::Tween tween;

    int state() const { return state_; }
    // Stores first, then performs the entry actions of the new state.
    void setState(int v);

    void Start() override;
    void Update() override;
    void OnClick();
    void OnButtonUp();
    void OnTriggerEnter(eng::Object& other) override;
    void OnTriggerStay(eng::Object& other) override;

    eng::Routine PlayerTips();
    eng::Routine PlayerTipsInBowl();
    float MoveFingerToShowHowToDo(eng::Vec3 originPos, eng::Vec3 targetPos);

  private:
    void rub();
    int state_ = wait;
    bool mixing_ = false;
};

}  // namespace game::wings
