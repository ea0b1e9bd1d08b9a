#pragma once
// A fryer whose oil bubbles while something fries in it. Whoever fries starts and stops the
// routine "StartPops" by name; pops already spawned finish their frames on their own.
#include "engine/core/component.hpp"
#include "engine/core/handle.hpp"
#include "engine/core/object.hpp"

namespace game::fries {

class OilMachine : public eng::Component {
  public:
    // Template of one pop (carries OilPopControl); usually an inactive object of the scene.
    eng::Ref<eng::Object> popPrefab;

    // Forever: 15 pops across the oil, then a rest of 0.8 to 1 s.
    eng::Routine StartPops();
};

}  // namespace game::fries
