#pragma once
// The toppings scene: three tabs choose the kind (salad, cheese, sauce) whose panel of buttons
// shows; each tap on a topping button lays one more picture of it on the hot dog, and undo takes
// the newest topping of the kind shown away. Register keeps the finished hot dog, hidden, under
// the persistent "nullObj" for the finale.
#include <string>
#include <utility>
#include <vector>

#include "engine/core/component.hpp"
#include "engine/core/handle.hpp"
#include "engine/core/object.hpp"
#include "engine/core/sprite.hpp"

namespace game::hotdog {

class HotdogDone : public eng::Component {
  public:
    static constexpr int salad = 0;
    static constexpr int cheese = 1;
    static constexpr int sauce = 2;

    eng::Ref<eng::Object> saladBtns, cheeseBtns, sauceBtns;
    // The hot dog's layers: salads' front parts, cheese and sauce, salads' back parts.
    eng::Ref<eng::Object> front, mid, back;
    std::vector<std::pair<eng::Ref<eng::Object>, eng::Ref<eng::Object>>> salads;
    std::vector<eng::Ref<eng::Object>> cheeses;
    std::vector<eng::Ref<eng::Object>> sauces;

    int nowFoodType() const { return nowFoodType_; }
    // The same value again changes nothing; another shows its panel and hides the other two.
    void setNowFoodType(int v);

    void Start() override;
    void ChangeFoodType(int value);
    void AddSalad();
    void AddCheese();
    void AddSauce();
    void DeleteOnStep();
    void Register();

    // The selector of a topping button's name: the text after the first "_", up to any other.
    static std::string selectorOf(const std::string& buttonName);

  private:
    // The picture at `prefix` + the button's selector; null (one log line) when there is none.
    eng::Sprite pictureFor(eng::Object* button, const std::string& prefix) const;
    // A new picture, the last child of `layer`, at its natural size; it takes no touches.
    static eng::Object* lay(eng::Object* layer, const eng::Sprite& pic);

    int nowFoodType_ = -1;
};

// The persistent keeper of finished hot dogs.
inline constexpr const char* kKeeperName = "nullObj";

}  // namespace game::hotdog
