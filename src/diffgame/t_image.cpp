/*
 * Wraps one image object in calls that can be chained. The setters act at once, the tween makers
 * return a tween without queuing it, and append, insert and appendCallback add steps to a single
 * sequence. Object and image are held as handles and tested before use, so calls on an empty
 * handle do nothing or return an empty tween or zero.
 */
#include "diffgame/t_image.hpp"

#include <memory>

#include "engine/core/object_tweens.hpp"

namespace game {

using namespace eng;

TImage::TImage(const Sprite& sprite) {
    init(sprite);
}

TImage::TImage(const std::string& path) {
    init(Sprite::load(path));
}

// An object without an Image can still be moved, turned and scaled; colour, type, touch and fade
// calls then have no effect.
TImage::TImage(Object& o) : obj(&o), img(o.getComponent<Image>()) {}

void TImage::init(const Sprite& sprite) {
    Object* o = Object::create("TImage");
    Image* i = o->addComponent<Image>();
    i->sprite = sprite;
    // The native size is taken from the sprite, so the sprite has to be assigned first.
    i->setNativeSize();
    obj = Ref<Object>(o);
    img = Ref<Image>(i);
}

TImage& TImage::addTo(Object* parentObj) {
    if (parentObj && obj) obj->setParent(parentObj, false);
    return *this;
}

TImage& TImage::addTo(Transform* parent) {
    return addTo(parent ? &parent->object() : nullptr);
}

TImage& TImage::pos(float x, float y) {
    if (obj) obj->transform().setLocalPosition({x, y, 0});
    return *this;
}

TImage& TImage::scale(float x, float y) {
    if (obj) obj->transform().setLocalScale({x, y, 0});
    return *this;
}

TImage& TImage::name(const std::string& n) {
    if (obj) obj->name = n;
    return *this;
}

TImage& TImage::touchable(bool value) {
    if (img) img->raycastTarget = value;
    return *this;
}

TImage& TImage::color(Color c) {
    if (img) img->color = c;
    return *this;
}

TImage& TImage::size(float width, float height) {
    if (obj)
        if (auto* rt = obj->getComponent<RectTransform>()) rt->setSize({width, height});
    return *this;
}

TImage& TImage::type(const std::string& t) {
    if (img) img->type = t;
    return *this;
}

tw::Tween TImage::moveBy(float x, float y, float time) {
    if (!obj) return {};
    return tweens::moveLocalBy(*obj, {x, y, 0}, time);
}

tw::Tween TImage::rotateBy(float angle, float time) {
    if (!obj) return {};
    return tweens::rotateBy(*obj, {0, 0, angle}, time);
}

tw::Tween TImage::scaleBy(float x, float y, float time) {
    if (!obj) return {};
    return tweens::scaleBy(*obj, {x, y, 0}, time);
}

tw::Tween TImage::alpha(float a, float time) {
    if (!img) return {};
    // The closures outlive this call, so they share one colour through a shared_ptr. It is copied
    // now, not when the tween starts: a second fade queued before the first has played begins from
    // the alpha of this moment, and a colour set in between is overwritten.
    auto held = std::make_shared<Color>(img->color);
    Ref<Image> target = img;
    return tw::to([held] { return held->a; },
                  [held, target](float v) {
                      held->a = v;
                      if (Image* i = target.get()) i->color = *held;
                  },
                  a, time);
}

tw::Sequence& TImage::ensureSeq() {
    // The sequence is made at the first queued step, so a wrapper used just for direct tweens
    // never creates one. The flag is not cleared afterwards, and later steps join the same
    // sequence.
    if (!hasSeq) {
        seq = tw::sequence();
        hasSeq = true;
    }
    return seq;
}

TImage& TImage::append(tw::Tween tween) {
    ensureSeq().append(tween);
    return *this;
}

TImage& TImage::insert(float atPosition, tw::Tween tween) {
    ensureSeq().insert(atPosition, tween);
    return *this;
}

TImage& TImage::appendCallback(std::function<void()> callback) {
    ensureSeq().appendCallback(std::move(callback));
    return *this;
}

void TImage::remove() {
    if (obj) Object::destroy(obj.get());
}

float TImage::getWidth() const {
    auto* rt = obj ? obj->getComponent<RectTransform>() : nullptr;
    // Zero can mean a missing object or RectTransform as well as a rectangle with no width.
    return rt ? rt->size().x : 0;
}

float TImage::getHeight() const {
    auto* rt = obj ? obj->getComponent<RectTransform>() : nullptr;
    return rt ? rt->size().y : 0;
}

}  // namespace game
