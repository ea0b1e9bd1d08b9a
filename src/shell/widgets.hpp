#pragma once
// Small looks-and-order components that scenes attach to their objects: pop-ins for dialogs and
// the guidance finger, a line that unrolls, a bouncing house, rising smoke, a spinning wheel, a
// picture that flickers between two sprites, a mask shown and hidden by bindings, an image that
// ignores touches on its transparent pixels, and a re-stacker of numbered children.
#include "engine/core/component.hpp"
#include "engine/core/math.hpp"
#include "engine/core/sprite.hpp"
#include "engine/tween/tween.hpp"

namespace game {

// Children named "word_N" are re-stacked so that number 0 is drawn last (on top).
class SetChildsTop : public eng::Component {
public:
    void SetChilsPos();
};

// Pops in from 60 % each time its object is shown.
class FingerControl : public eng::Component {
public:
    void OnEnable() override;
    void OnDisable() override { tween_.kill(); }

private:
    eng::tw::Tween tween_;
};

// Grows from nothing each time its object is shown.
class DialogAnimation : public eng::Component {
public:
    void OnEnable() override;
    void OnDisable() override { tween_.kill(); }

private:
    eng::tw::Tween tween_;
};

// Unrolls downward from its top edge each time its object is shown.
class LineAnimation : public eng::Component {
public:
    void OnEnable() override;
    void OnDisable() override;

private:
    eng::Vec3 rest_{};
    bool haveRest_ = false;
    eng::tw::Tween grow_, drop_;
};

class AlphaEventSet : public eng::Component {
public:
    void Start() override;
};

class MaskControl : public eng::Component {
public:
    void ShowMask();
    void HideMask();
};

class RatRotate : public eng::Component {
public:
    void Update() override;
};

// Squash and bounce back, then rest, forever; sets the process-wide default loop type to restart.
class HouseAnimation : public eng::Component {
public:
    float startWaitTime = 0;
    float loopWaitTime = 0;
    void Start() override;
    void DoAnimation();
    void OnDestroy() override { seq_.kill(); }

private:
    eng::tw::Sequence seq_;
};

// Flickers between two pictures ten times a second, after a first wait.
class ChangeImage : public eng::Component {
public:
    float waitTime = 0;
    eng::Sprite swapSprite;
    eng::Sprite oldSprite;
    bool key = false;
    void OnEnable() override;
    void OnDisable() override;
    void Change();
};

// A puff that rises and swells while it fades in and out, then waits and starts again.
class SmokeControl : public eng::Component {
public:
    float smokeMoveDistance = 100;
    float startWaitTime = 0;
    float loopWaitTime = 3;
    eng::Vec3 oldPos{};
    void Start() override;
    void OnDestroy() override { seq_.kill(); }

private:
    void reset();
    eng::tw::Sequence seq_;
};

}  // namespace game
