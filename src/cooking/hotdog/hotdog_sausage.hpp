#pragma once
// One sausage of the frying scene: carried by the tongs from the plate into the pan, where it
// lies beside the others and bubbles in the oil while it fries.
#include "cooking/common/cooking.hpp"

namespace game::hotdog {

class HotdogSausage : public eng::Component {
  public:
    eng::Ref<eng::Object> pan;
    eng::Vec3 oldPos;
    eng::tw::Sequence sauageOil;  // the bubbling in the oil

    bool inPan() const { return inPan_; }
    // True lays the sausage in the pan, for good.
    void setInPan(bool v);
    void DoInOilAnimation();

    void Start() override;
    void OnDestroy() override;

  private:
    bool inPan_ = false;
};

// The number after "_" in a numbered object's name ("sausage_2" → 2); 0 without one.
int nameNumber(const std::string& name);
// Re-stacks a holder of numbered children (its SetChildsTop), if it has one.
void restack(eng::Object* holder);

}  // namespace game::hotdog
