#pragma once
// One potato of the washing scene: dragged from its slot into the basin, scrubbed clean by
// rubbing over it, then dragged onto the plate.
#include <string>

#include "cooking/common/cooking.hpp"
#include "engine/core/component.hpp"
#include "engine/core/handle.hpp"
#include "engine/core/math.hpp"
#include "engine/core/object.hpp"
#include "engine/tween/tween.hpp"

namespace game::fries {

class WashStep;

class WashPotato : public eng::Component {
  public:
    static constexpr int wait = 0;
    static constexpr int outWater = 1;
    static constexpr int inWater = 2;
    static constexpr int clean = 3;
    static constexpr int done = -1;
    // Dirt on a fresh potato; 100 screen pixels of rubbing wash off one unit.
    static constexpr float kFullDirt = 96;
    static constexpr float kPixelsPerUnit = 100;
    // Rubbing farther than this (world units) from the potato misses it.
    static constexpr float kReach = 10;

    eng::Ref<eng::Object> steps;         // carries WashStep
    eng::Ref<eng::Object> outWaterPos;   // the home slot
    eng::Ref<eng::Object> inWaterPos;    // where it sits in the basin
    eng::Ref<eng::Object> donePos;       // its place on the plate
    eng::Ref<eng::Object> inWaterSpite;  // foam while in the water
    eng::Ref<eng::Object> dirtSpite;     // the dirt layer; its alpha is the dirt left
    eng::Ref<eng::Object> slider;        // scrub progress, 0 dirty to 1 clean
    eng::Ref<eng::Object> potatos;       // the slot container
    eng::Ref<eng::Object> target;        // where its own finger points
    eng::Ref<eng::Object> finger;
    eng::tw::Tween tween;

    eng::Vec3 oldPos{};
    float allDistance = kFullDirt;
    eng::Vec3 mouseOldPos{};  // last counted pointer position (screen)

    int state() const { return state_; }
    // Stores first, then performs the entry actions of the new state.
    void setState(int v);

    void Start() override;
    void SetNextState();
    void OnButtonDown();
    void OnButtonStay();
    void OnButtonUp();
    void OnTriggerEnter(eng::Object& other) override;

    eng::Routine PlayerTips();
    eng::Routine FingerUpDown();
    float MoveFingerToShowHowToDo(eng::Vec3 originPos, eng::Vec3 targetPos);
    void StopPlayerTip(std::string tipName);

  private:
    WashStep* controller() const;
    void showFirstChild(bool on);
    void follow();
    void scrub();

    int state_ = wait;
    cooking::Grip grip_;
};

}  // namespace game::fries
