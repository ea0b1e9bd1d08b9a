#pragma once
// A picture that rides on the loading bar: bound to the bar's value changes, it follows `bar`.
#include "engine/core/component.hpp"
#include "engine/core/handle.hpp"
#include "engine/core/object.hpp"

namespace game {

class BarLogoControl : public eng::Component {
public:
    eng::Ref<eng::Object> bar;
    eng::Ref<eng::Object> progressBar;  // the scene's slider; not read
    void ChangePos();
};

}  // namespace game
