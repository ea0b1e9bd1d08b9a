#pragma once
// The wings finale: the bucket, snack and sauce chosen in the food-type lists, brought forward
// with a grow-and-drop, then light rays and steam.
#include <string>

#include "engine/core/component.hpp"
#include "engine/core/handle.hpp"
#include "engine/core/object.hpp"
#include "engine/core/sprite.hpp"
#include "engine/ui/ui.hpp"

namespace game::wings {

// The sprite a stored choice names under "Sprite/". Null, with one log line, when the key is
// missing, the name is not a plain sprite name (it becomes a path: nothing outside the sprite
// folder may be reached through it) or no such sprite exists.
eng::Sprite choiceSprite(const std::string& key);

class WingEnd : public eng::Component {
  public:
    static constexpr float kMotionSeconds = 1;

    eng::Ref<eng::Image> bucketSprite, snacksSprite, saucesSprite;
    eng::Ref<eng::Object> rays, smoke;

    void Start() override;
    void StartRayAndSmoke();
};

}  // namespace game::wings
