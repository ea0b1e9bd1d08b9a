#pragma once
// The spoon of the batter scene: on its turn it wiggles; dropped into the bowl it stays there,
// and moving it with the button held stirs the batter, which thickens frame by frame.
#include <array>
#include <string>

#include "cooking/common/cooking.hpp"
#include "engine/core/math.hpp"
#include "engine/core/sprite.hpp"
#include "engine/tween/tween.hpp"

namespace game::wings {

class StepControl;

class SpoonControl : public eng::Component {
  public:
    static constexpr int wait = cooking::kWait;
    static constexpr int shouldDo = 1;
    static constexpr int inbowl = 2;
    static constexpr int outbowl = 3;
    static constexpr int isdone = cooking::kDone;
    static constexpr float kFullStir = 96;
    static constexpr float kPixelsPerUnit = 100;
    static constexpr int kLastFrame = 6;
    static std::string frameName(int i) { return "Sprite/eggsInBowl_" + std::to_string(i); }
    // Its home once it is in the bowl (local).
    static constexpr eng::Vec3 kInBowlHome{0, -30, 0};

    eng::Ref<eng::Object> sliderBar;  // carries the stirring progress Slider
    eng::Ref<eng::Object> bowl;       // carries StepControl; its trigger is "bowl"
    eng::Ref<eng::Object> eggInBowl;  // the batter, its picture one of "Sprite/eggsInBowl_N"
    eng::Sprite outBowlSpoon, inBowlSpoon;
    eng::Sprite oldSprite;            // shown when let go in its turn
    eng::Vec3 oldPos{};               // local home
    cooking::Grip grip_;  // drag and release act only for a press that picked the item up
    float allDistance = kFullStir;    // stirring still to do
    eng::Vec3 mouseOldPos{};          // screen pixels at the last counted movement
    eng::tw::Sequence seq;            // the attention wiggle

    int state() const { return state_; }
    // Stores first, then performs the entry actions of the new state.
    void setState(int v);

    void Awake() override;
    void Update() override;
    void OnClick();
    void OnButtonUp();
    void OnTriggerEnter(eng::Object& other) override;
    void OnTriggerStay(eng::Object& other) override;
    void OnTriggerExit(eng::Object& other) override;

  private:
    StepControl* controller() const;
    void stir();
    void mix();
    void stopMix();
    int state_ = wait;
    bool mixing_ = false;  // "spoon_mix" asked for and not stopped since
    // The batter's frames, loaded once: stirring swaps them every physics step.
    std::array<eng::Sprite, kLastFrame + 1> frames_;
    bool framesLoaded_ = false;
};

}  // namespace game::wings
