#pragma once
// The finale's presentation: the "end" sound, the hot dog grows and drops onto the table, and
// a second later the light rays and the smoke come out.
#include "engine/core/component.hpp"
#include "engine/core/handle.hpp"
#include "engine/core/object.hpp"

namespace game::hotdog {

class HotdogEnd : public eng::Component {
  public:
    eng::Ref<eng::Object> rays, smoke;

    void Start() override;
    void StartRayAndSmoke();
};

// Shows the hot dog kept under "nullObj" (the first one kept), or the default hot dog, the
// object's own first child, when none was kept.
class ShowHotdog : public eng::Component {
  public:
    void Start() override;
};

}  // namespace game::hotdog
