#pragma once
// Starts the slicing scene: the first bun waits on the shelf to be taken.
#include "engine/core/component.hpp"
#include "engine/core/handle.hpp"

namespace game::hotdog {

class StepStart : public eng::Component {
  public:
    eng::Ref<eng::Object> startObj;  // the first bun
    void Start() override;
};

}  // namespace game::hotdog
