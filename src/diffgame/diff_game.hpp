#pragma once
// One level of the difference game: two copies of a picture, nine patches over the right one,
// three hearts, hints, the five dialogs, rewarded videos and the saved progress.
#include <functional>
#include <string>
#include <vector>

#include "engine/core/component.hpp"
#include "engine/core/handle.hpp"
#include "engine/core/math.hpp"
#include "engine/core/object.hpp"
#include "engine/core/sprite.hpp"

namespace game {

class DiffGameScript : public eng::Component {
  public:
    // Scene fields.
    eng::Ref<eng::Object> leftImage, rightImage;
    eng::Ref<eng::Object> hint;
    eng::Ref<eng::Object> level_text;
    std::vector<eng::Sprite> hint_sprite;  // [0] a hint to use, [2] none left
    eng::Sprite rect;
    eng::Sprite spot;
    eng::Sprite cross;
    eng::Ref<eng::Object> dialogs;
    eng::Ref<eng::Object> shineStar;
    eng::Ref<eng::Object> particle_star;
    std::vector<eng::Sprite> heart_sprite;  // [0] full, [1] empty
    int TARGET = 9;

    // Run-time state.
    int level = 0;
    int progress = 0;
    int hintNum = 0;
    int heartNum = 3;
    bool isFinish = false;
    bool hasRevived = false;
    bool hasRewarded = false;
    std::vector<eng::Rect> rects;  // centre-based, in the pictures' local units
    std::vector<int> matched;
    eng::Ref<eng::Object> zhezhao;
    std::vector<eng::Ref<eng::Object>> tickGroup;
    std::vector<eng::Ref<eng::Object>> heartGroup;
    float lastScreenWidth = 0, lastScreenHeight = 0;

    void Awake() override;
    void Start() override;
    void Update() override;

    // Pointer down on either picture (bound by the scene data).
    void TouchDownLeft();
    void TouchDownRight();
    void back();

    // The hint button's action (attached at set-up).
    void onHint();
    // What a tap at (x, y) in a picture's local units does.
    void tapAt(eng::Object& picture, float x, float y);
    // Whether the screen opened with a playable level.
    bool ready() const { return ready_; }

  private:
    void fit();
    void touchDown(eng::Object* picture);
    void found(int index);
    void wrong(int x, int y);
    void addProgress();
    void win();
    void loseHeart();
    void gainHeart();
    void lose();
    void hintFlight();
    void updateHintButton();
    void earnHeart();
    void earnHint();
    void showDialog(const std::string& name, std::function<void()> yes, std::function<void()> no,
                    bool closeDialogYes);
    eng::Object* dialog(const std::string& name) const;
    std::string L0() const { return std::to_string(level); }
    std::string L1() const { return std::to_string(level + 1); }

    bool ready_ = false;
};

}  // namespace game
