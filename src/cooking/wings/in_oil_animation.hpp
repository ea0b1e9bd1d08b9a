#pragma once
// Something bobbing in the oil by itself (a bubble, a crumb), kept inside the oil's surface.
#include "engine/core/component.hpp"
#include "engine/tween/tween.hpp"

namespace game::wings {

class InOilAnimation : public eng::Component {
  public:
    eng::tw::Sequence wingOil;

    void OnEnable() override;
    void OnDisable() override { wingOil.kill(); }
    void FixedUpdate() override;
};

}  // namespace game::wings
