#pragma once
// A panel whose children pop in one after another, 0.1 s apart, each time it is shown.
#include "engine/core/component.hpp"

namespace game::wings {

class ShowFoodTypes : public eng::Component {
  public:
    static constexpr float kGap = 0.1f;

    void OnEnable() override;
    eng::Routine ShowChildrens();
};

}  // namespace game::wings
