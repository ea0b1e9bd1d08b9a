/*
 * Gives the screens static helpers over engine objects: touch switches, shuffling, geometry,
 * dialog and particle effects, and sound. No state is kept here; the shuffle generator, the key
 * store and the AudioManager instance are shared with the rest of the program. Dialog effects and
 * waits return at once and go on as tweens, so a caller that needs the end of a wait hands its
 * next step to delay as a callback.
 */
#include "shell/my_utils.hpp"


#include "engine/core/object.hpp"
#include "engine/core/random.hpp"
#include "engine/core/object_tweens.hpp"
#include "engine/store/key_store.hpp"
#include "engine/ui/particles.hpp"
#include "shell/audio_manager.hpp"

namespace game {

using namespace eng;

size_t MyUtils::nextIndex(size_t i) {
    // The engine's shuffle generator: seeded by --seed for reproducible runs, else by the clock.
    // Unbiased [0, i] by rejection, the same on every standard library.
    std::mt19937& g = eng::random::shuffleGenerator();
    uint64_t range = static_cast<uint64_t>(i) + 1;
    // The limit is a multiple of range, so each remainder below it is equally likely. For i = 3
    // the range is 4 and the top four 64-bit values are drawn again. A 64-bit maximum as i would
    // wrap range to zero.
    uint64_t limit = UINT64_MAX - UINT64_MAX % range;
    uint64_t x;
    do {
        uint64_t high = g();  // two statements: the order of draws must not depend on the compiler
        x = (high << 32) | g();
    } while (x >= limit);
    return static_cast<size_t>(x % range);
}

void MyUtils::seed(uint64_t s) { eng::random::seedShuffle(s); }

void MyUtils::setTouchEnabled(Object& o, bool on) {
    if (auto* img = o.getComponent<Image>()) img->raycastTarget = on;
}

bool MyUtils::isTouchEnabled(Object& o) {
    auto* img = o.getComponent<Image>();
    return img && img->raycastTarget;
}

std::string MyUtils::getDataPath() { return keyStore().file().parent_path().string(); }

float MyUtils::getDistance(float x1, float y1, float x2, float y2) {
    return std::sqrt((x2 - x1) * (x2 - x1) + (y2 - y1) * (y2 - y1));
}

// With a width of 10 centred on 0, the whole numbers from -5 to 4 are inside.
bool MyUtils::isPointInRect(Rect r, int x, int y) {
    float fx = static_cast<float>(x), fy = static_cast<float>(y);
    return r.x - r.width / 2 <= fx && fx < r.x + r.width / 2 && r.y - r.height / 2 <= fy && fy < r.y + r.height / 2;
}

void MyUtils::showDialog(Object& dialog) {
    dialog.setActive(true);
    Object* bg = dialog.find("bg");
    if (!bg) return;
    bg->transform().setLocalScale({0, 0, 0});
    // The steps add to the scale: 0 + 1.2 - 0.2 brings x and y to 1 after 0.3 seconds.
    tw::sequence()
        .append(tweens::scaleBy(*bg, {1.2f, 1.2f, 0}, 0.2f).setEase(tw::Ease::InSine))
        .append(tweens::scaleBy(*bg, {-0.2f, -0.2f, 0}, 0.1f).setEase(tw::Ease::OutSine));
}

void MyUtils::closeDialog(Object& dialog) {
    Object* bg = dialog.find("bg");
    if (!bg) return;
    // The dialog may be destroyed during the 0.3 seconds of shrinking; the Ref then gives null and
    // the callback does nothing.
    Ref<Object> ref(&dialog);
    tw::sequence()
        .append(tweens::scaleBy(*bg, {0.2f, 0.2f, 0}, 0.1f).setEase(tw::Ease::InSine))
        .append(tweens::scaleBy(*bg, {-1.2f, -1.2f, 0}, 0.2f).setEase(tw::Ease::OutSine))
        .onComplete([ref] {
            if (Object* d = ref.get()) d->setActive(false);
        });
}

void MyUtils::changeDrawable(Object& o, const Sprite& sprite) {
    if (auto* img = o.getComponent<Image>()) img->sprite = sprite;
}

namespace {
void getZ(void* c, float* out) { out[0] = static_cast<Object*>(c)->transform().localScale().z; }
// Reads the scale afresh at each step, so x and y changes made meanwhile are kept.
void setZ(void* c, const float* in) {
    Transform& t = static_cast<Object*>(c)->transform();
    Vec3 s = t.localScale();
    t.setLocalScale({s.x, s.y, in[0]});
}
}  // namespace

// A timer made from a tween: the z part of the object's scale runs to 0.9 over the given time and
// completion runs the callback.
void MyUtils::delay(Object& o, float time, std::function<void()> callback) {
    float end = 0.9f;
    tw::to(tweens::accessorFor(o, &o, getZ, setZ, 1), &end, time).onComplete(std::move(callback));
}

Vec2 MyUtils::getPoint(const PointerData& data, Object& o) {
    Vec2 local;
    ui::screenToLocal(o, data.position, local);
    return local;
}

Object* MyUtils::playParticleAt(Object& templ, Object& parent, float x, float y) {
    Object* copy = Object::instantiate(templ, &parent);
    copy->transform().setLocalPosition({x, y, 0});
    for (auto* ps : copy->getComponentsInChildren<ParticleSystem>(true)) ps->Play();
    return copy;
}

// Does nothing while no AudioManager exists, as do the two music calls below.
void MyUtils::playSound(const std::string& key) {
    if (AudioManager::instance) AudioManager::instance->PlayShortClip(key);
}
void MyUtils::playBgm(const std::string& key) {
    if (AudioManager::instance) AudioManager::instance->PlayBGM(key);
}
void MyUtils::stopBgm() {
    if (AudioManager::instance) AudioManager::instance->StopBGM();
}

}  // namespace game
