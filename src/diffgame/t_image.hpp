#pragma once
// A run-time sprite with a chainable tween sequence: make an image, place it, and queue relative
// moves, turns, scale changes, fades and callbacks on the wrapper's one sequence.
//
// The tween makers name no ease or loop: they take the process-wide defaults as they stand.
// The sequence starts playing the frame after it is made, so every step goes in at once.
#include <functional>
#include <string>

#include "engine/core/handle.hpp"
#include "engine/core/math.hpp"
#include "engine/core/object.hpp"
#include "engine/core/sprite.hpp"
#include "engine/tween/tween.hpp"
#include "engine/ui/ui.hpp"

namespace game {

class TImage {
  public:
    // A new root object with an image of the sprite at its native size.
    explicit TImage(const eng::Sprite& sprite);
    explicit TImage(const std::string& path);
    // Wraps an existing object and its image; creates nothing.
    explicit TImage(eng::Object& obj);

    TImage& addTo(eng::Object* parentObj);
    TImage& addTo(eng::Transform* parent);
    TImage& pos(float x, float y);
    TImage& scale(float x, float y);
    TImage& name(const std::string& name);
    TImage& touchable(bool value);
    TImage& color(eng::Color color);
    TImage& size(float width, float height);
    TImage& type(const std::string& type);

    eng::tw::Tween moveBy(float x, float y, float time);
    eng::tw::Tween rotateBy(float angle, float time);
    eng::tw::Tween scaleBy(float x, float y, float time);
    // Fades alpha from where it is; red, green and blue stay those of this call.
    eng::tw::Tween alpha(float a, float time);

    TImage& append(eng::tw::Tween tween);
    TImage& insert(float atPosition, eng::tw::Tween tween);
    TImage& appendCallback(std::function<void()> callback);
    TImage& aMoveBy(float x, float y, float time) { return append(moveBy(x, y, time)); }
    TImage& aRotateBy(float angle, float time) { return append(rotateBy(angle, time)); }
    TImage& aScaleBy(float x, float y, float time) { return append(scaleBy(x, y, time)); }
    TImage& aAlpha(float a, float time) { return append(alpha(a, time)); }
    TImage& iMoveBy(float atTime, float x, float y, float time) {
        return insert(atTime, moveBy(x, y, time));
    }
    TImage& iRotateBy(float atTime, float angle, float time) {
        return insert(atTime, rotateBy(angle, time));
    }
    TImage& aScaleBy(float atTime, float x, float y, float time) {
        return insert(atTime, scaleBy(x, y, time));
    }
    TImage& aAlpha(float atTime, float a, float time) { return insert(atTime, alpha(a, time)); }

    void remove();
    eng::Object* getObject() const { return obj.get(); }
    eng::Image* getImage() const { return img.get(); }
    float getWidth() const;
    float getHeight() const;
    const eng::tw::Sequence& sequence() const { return seq; }

  private:
    void init(const eng::Sprite& sprite);
    eng::tw::Sequence& ensureSeq();

    eng::Ref<eng::Object> obj;
    eng::Ref<eng::Image> img;
    eng::tw::Sequence seq;
    bool hasSeq = false;
};

}  // namespace game
