#pragma once
// The twinkling star over a found difference: it spins steadily and blinks at a new random
// point of its rectangle every 0.6 s for as long as it exists.
#include <optional>

#include "diffgame/t_image.hpp"
#include "engine/core/component.hpp"
#include "engine/core/math.hpp"

namespace game {

class ShineStar : public eng::Component {
  public:
    int index = 0;
    bool isScaling = false;
    std::optional<TImage> img;
    eng::Rect rect;  // centre-based, in the parent's local units

    void setRect(eng::Rect rec) { rect = rec; }
    void Start() override;
    void Update() override;
};

}  // namespace game
