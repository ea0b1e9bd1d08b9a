/*
 * Declares what each navigation component keeps between engine calls and button presses. Public
 * fields are mostly set from scene data through the registry, while private ones belong to the
 * running component. Buttons with a cooldown share one pattern: cdKey is true while presses are
 * ignored, and RecoverCD clears it after cd seconds.
 */
#pragma once
// The spine's small components: scene changes by name, the loading bar, the main menu, the
// fold-out button group, image-swap and settings-switch buttons, the pulsing next button.
#include <string>
#include <vector>

#include "engine/core/component.hpp"
#include "engine/core/handle.hpp"
#include "engine/core/object.hpp"
#include "engine/core/scenes.hpp"
#include "engine/core/sprite.hpp"
#include "engine/tween/tween.hpp"

namespace game {

class LoadScene : public eng::Component {
public:
    std::vector<std::string> showAdsScene{"Wing_2", "Hotdog_2", "OnionRing_2", "OnionRing_2"};
    void LoadSceneByName(std::string sceneName);
    void ReloadScene();
};

class LoadingControl : public eng::Component {
public:
    eng::Ref<eng::Object> wing;
    void Start() override;

private:
    // Shared with the callback that lets the loaded scene open.
    std::shared_ptr<eng::scenes::AsyncLoad> load_;
};

class MainScript : public eng::Component {
public:
    eng::Ref<eng::Object> btn_private, btn_user, btn_feed;
    void Start() override;
    void Update() override;
    void showPrivacy(int value);
};

class ShowBtns : public eng::Component {
public:
    // Names for the argument of setShowHideBtns: true folds the group and false opens it.
    static constexpr bool hide = true;
    static constexpr bool show = false;
    float speed = 0.3f;
    // Runs parallel to btns: entry i is the open local position of button i, so both must be
    // changed together.
    std::vector<eng::Vec3> btnsPos;
    std::vector<eng::Ref<eng::Object>> btns;

    void Start() override;
    void Update() override;
    void OnBtnClick();
    bool showHideBtns() const { return showHideBtns_; }
    void setShowHideBtns(bool v);
    void RecoverHit();

private:
    // The state last asked for, set as the move begins and not when it ends.
    bool showHideBtns_ = false;
};

class ShowBtnImageControl : public eng::Component {
public:
    bool key = false;
    float cd = 0;
    bool cdKey = false;
    eng::Sprite oldSprite, swapSprite;
    void OnBtnClick();
    void RecoverCD();
};

class KeyControl : public eng::Component {
public:
    float cd = 0;
    bool cdKey = false;
    bool key = false;
    eng::Sprite swapSprite, oldSprite;
    // The store key this switch reads in Start and writes on each accepted press.
    std::string controlKeyName;
    void Start() override;
    void OnBtnClick();
    void RecoverCD();

private:
    void showKey();
};

class NextBtnControl : public eng::Component {
public:
    void OnEnable() override;
    void OnDisable() override;

private:
    // Kept so that OnDisable can stop the endless pulse.
    eng::tw::Sequence seq_;
};

class BackKeyEvent : public eng::Component {
public:
    void Start() override {}
};

}  // namespace game
