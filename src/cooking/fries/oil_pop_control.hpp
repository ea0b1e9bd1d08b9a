#pragma once
// One bubble popping on the fryer's oil: it waits a moment, plays its four frames and vanishes.
#include "engine/core/component.hpp"

namespace game::fries {

class OilPopControl : public eng::Component {
  public:
    // The frame to show next; a copy of the template starts from the template's value.
    int count = 0;

    void OnEnable() override;
    // Waits 0 to 1 s, then shows frames count mod 4 every 0.2 s until count passes 3.
    eng::Routine ChangeImage();
};

}  // namespace game::fries
