#pragma once
// What every cooking scene shares: the step controller (count, AllDone, the next-scene button),
// the guidance finger (a gesture from an item to where it goes, or a blink over something to
// tap), the attention wiggle of a waiting tool, dragging at depth 100 and the sound cues.
#include <functional>
#include <string>
#include <vector>

#include "engine/core/component.hpp"
#include "engine/core/handle.hpp"
#include "engine/core/object.hpp"
#include "engine/tween/tween.hpp"

namespace game::cooking {

// Item states every ingredient or tool shares; each declares its own stages between them.
constexpr int kWait = 0;
constexpr int kDone = -1;

// The guidance finger: a hand sprite that glides from an item to its place. Owners keep the
// finger object and its running move tween as their own fields ("finger", "tween").
//
// Kills the running gesture, puts the finger at `from` and glides it to `to` at `speed` world
// units per second; the finger hides when it arrives or when its tween is killed early.
// Returns the gesture's duration.
float moveFinger(eng::Ref<eng::Object>& finger, eng::tw::Tween& tween, eng::Vec3 from, eng::Vec3 to,
                 float speed = 20);
// Where the finger goes so that, pointing at `p`, the whole hand shows on screen.
eng::Vec3 keepFingerOnScreen(eng::Object& finger, eng::Vec3 p);
// Repeats forever: a gesture between the positions read anew each pass, its duration, 2 s.
eng::Routine playerTips(eng::Ref<eng::Object>& finger, eng::tw::Tween& tween, std::function<eng::Vec3()> origin,
                        std::function<eng::Vec3()> target, float speed = 20);
// Repeats forever: the finger blinks twice over `pos`, then rests 2 s.
eng::Routine fingerStay(eng::Ref<eng::Object>& finger, eng::Vec3 pos);
// The current world position of an object (zero when it is missing).
eng::Vec3 worldOf(const eng::Ref<eng::Object>& o);

// The attention wiggle of a waiting tool: squash, stretch with a bounce, rest, forever.
void doAnimation(eng::tw::Sequence& seq, eng::Object& tool);

// Dragging: the world point 100 units in front of the camera under the pointer; an item with a
// physics body moves its body there with zero velocity.
eng::Vec3 pointerWorld();
void followPointer(eng::Object& o);
bool held();

// Draw orders of the nested canvases that keep a dragged item above the rest of its scene and
// the guidance finger above that (every scene's finger carries a canvas at kFingerOrder).
constexpr int kDraggedOrder = 90;
constexpr int kFingerOrder = 100;

// Whether the press under way picked a draggable item up, and the item's lift while it follows
// the pointer. A press the item ignored (it was not yet its turn) leaves that whole drag and its
// release ignored, even once the item is armed meanwhile: otherwise it would move without its
// pickup (still in its container, drawn under the target, the finger still guiding). The child
// lifts and presses again.
class Grip {
public:
    // In OnButtonDown, with whether this press picks the item up; returns it.
    bool down(bool picksUp) { return taken_ = picksUp; }
    // In OnButtonStay: only a drag whose press picked the item up moves it.
    bool taken() const { return taken_; }
    // Moves the item to the pointer, drawn above everything but the finger until it settles.
    void follow(eng::Object& item);
    // The item landed where it goes: drawn in its own place again (the press goes on).
    void settle();
    // In OnButtonUp: ends the press and settles; true when the press had picked the item up.
    // The item's contacts are brought up to where it was let go first (a frame may pass without
    // a physics step), so a fast flick released on arrival still lands; an item that finished
    // in those contacts ended its own press.
    bool up();

private:
    bool taken_ = false;
    eng::Ref<eng::Object> lifted_;
    // The item's own canvas before the lift, if it had one.
    bool hadCanvas_ = false, wasEnabled_ = false, wasOverriding_ = false;
    int oldOrder_ = 0;
};

// Sound cues through the audio manager (nothing when it is absent).
void sfx(const std::string& clip);
void longClip(const std::string& clip, bool loop);
void stopLongClip(const std::string& clip);

// Shows or hides an object that the scene may not have supplied.
inline void setActive(eng::Object* o, bool on) {
    if (o) o->setActive(on);
}

// The part of an object name before the first "_" ("line_3" → "line").
std::string namePrefix(const std::string& name);

// One per scene: counts finished sub-steps, arms the next, guides, and ends the scene.
class StepController : public eng::Component {
public:
    std::vector<eng::Ref<eng::Object>> stepObjs;
    eng::Ref<eng::Object> NextSceneBtn;
    eng::Ref<eng::Object> SuccessParticle;
    eng::Ref<eng::Object> finger;
    eng::Ref<eng::Object> origin, target;
    eng::tw::Tween tween;

    int count() const { return count_; }
    // Stores first, then acts: setting the same value again repeats the actions.
    void setCount(int v) {
        count_ = v;
        onCount(v);
    }
    // "success", the particles, and the next-scene button 2 s later.
    void AllDone();
    void ShowNextSceneBtn();
    // Gesture from `origin` to `target` (their current world positions), as a routine.
    eng::Routine PlayerTips();
    float MoveFingerToShowHowToDo(eng::Vec3 from, eng::Vec3 to) { return moveFinger(finger, tween, from, to); }
    virtual void StopPlayerTip(std::string tipName);

protected:
    virtual void onCount(int /*v*/) {}

private:
    int count_ = 0;
};

}  // namespace game::cooking
