#pragma once
// The food-type chooser: three tabbed lists (buckets, snacks, sauces) shown one at a time in a
// content area. Tapping an item shows it in its preview and stores the picture's name, which
// the wings finale loads from "Sprite/" followed by that name.
#include <string>
#include <vector>

#include "engine/core/component.hpp"
#include "engine/core/handle.hpp"
#include "engine/core/object.hpp"
#include "engine/core/sprite.hpp"
#include "engine/ui/ui.hpp"

namespace game::wings {

// The name a sprite is stored under: its resource name below "Sprite/".
std::string storedSpriteName(const eng::Sprite& s);

class ChangeListType : public eng::Component {
  public:
    static constexpr float kItemGap = 30;

    eng::Ref<eng::Image> bucketSprite, snacksSprite, saucesSprite;
    std::vector<eng::Ref<eng::Object>> buckets, snacks, sauces;
    eng::Ref<eng::Object> content;  // carries the rectangle the shown items fill
    eng::Ref<eng::Image> food;

    int listType() const { return listType_; }
    // Stores first, then shows list v (0 buckets, 1 snacks, 2 sauces) from the top.
    void setListType(int v);

    void Start() override;
    void ChangType(int value);
    void ChangBucketSprite(eng::Sprite sprite);
    void ChangSnacksSprite(eng::Sprite sprite);
    void ChangSaucesSprite(eng::Sprite sprite);

  private:
    void announceChoices() const;
    int listType_ = -1;
};

}  // namespace game::wings
