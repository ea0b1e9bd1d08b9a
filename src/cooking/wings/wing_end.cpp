/*
 * Plays the finale. Start puts the player's stored choices into three images, then grows and
 * lowers the object over kMotionSeconds, and StartRayAndSmoke switches on the effects when that
 * time is up. choiceSprite turns a key into a sprite, or an empty one if the key, the name or the
 * picture is missing or unfit, and show then leaves the image as it was.
 */
#include "cooking/wings/wing_end.hpp"

#include <cctype>

#include "cooking/common/cooking.hpp"
#include "engine/core/log.hpp"
#include "engine/core/object_tweens.hpp"
#include "engine/core/registry.hpp"
#include "engine/resources/resources.hpp"
#include "engine/store/key_store.hpp"

namespace game::wings {

using namespace eng;

namespace {
// The name becomes part of a resource path, so only 1 to 64 letters, digits, underscores and
// hyphens pass: "wing_2" does, "a/b" and "a.png" do not.
bool plainName(const std::string& n) {
    if (n.empty() || n.size() > 64) return false;
    // isalnum is undefined for negative values, which a plain char can have, hence the cast below.
    for (char c : n)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-')) return false;
    return true;
}

constexpr Vec3 kFrom{0.7f, 0.7f, 1}, kTo{1.2f, 1.2f, 1};
// Start picks these by position, so the order must stay bucket, snack, sauce.
constexpr const char* kChoices[] = {"bucket", "snack", "sauce"};

// An image that cannot show the choice keeps the scene's own picture and size.
void show(const Ref<Image>& ref, const char* key) {
    Image* img = ref.get();
    if (!img) return;
    Sprite s = choiceSprite(key);
    if (!s) return;
    // The sprite goes in first because the native size is that of the sprite shown.
    img->setSprite(s);
    img->setNativeSize();
}
}  // namespace

Sprite choiceSprite(const std::string& key) {
    KeyStore& ks = keyStore();
    if (!ks.hasKey(key)) {
        log::write("wings finale: no choice stored under \"" + key + "\"; the scene's picture stays");
        return {};
    }
    std::string name = ks.getString(key);
    if (!plainName(name)) {
        log::write("wings finale: \"" + key + "\" holds no sprite name (\"" + name +
                   "\"); the scene's picture stays");
        return {};
    }
    // Looked for first, so a missing one is this line and not the loader's as well.
    std::string path = "Sprite/" + name;
    Sprite s = res::find(path, {".svg", ".png"}) ? Sprite::load(path) : Sprite();
    if (!s)
        log::write("wings finale: no sprite \"Sprite/" + name + "\" for \"" + key +
                   "\"; the scene's picture stays");
    return s;
}

void WingEnd::Start() {
    show(bucketSprite, kChoices[0]);
    show(snacksSprite, kChoices[1]);
    show(saucesSprite, kChoices[2]);
    cooking::sfx("end");
    Transform& t = transform();
    // The starting pose is set before the tweens are made, since they are given only their end
    // values.
    t.setLocalScale(kFrom);
    t.setLocalPosition({9, 20, 0});
    tweens::scale(object(), kTo, kMotionSeconds);
    tweens::moveLocal(object(), {9, -110, 1}, kMotionSeconds);
    invoke("StartRayAndSmoke", kMotionSeconds);
}

void WingEnd::StartRayAndSmoke() {
    cooking::setActive(rays.get(), true);
    cooking::setActive(smoke.get(), true);
}

ENG_COMPONENT(WingEnd) {
    t.field("bucketSprite", &WingEnd::bucketSprite);
    t.field("snacksSprite", &WingEnd::snacksSprite);
    t.field("saucesSprite", &WingEnd::saucesSprite);
    t.field("rays", &WingEnd::rays);
    t.field("smoke", &WingEnd::smoke);
    t.op("StartRayAndSmoke", &WingEnd::StartRayAndSmoke);
    Vec3 lo, hi;
    // Uses the same kFrom and kTo as Start, so a change to either reaches both places.
    tweens::reach(kFrom, kTo, tw::Ease::Linear, lo, hi);
    t.drawnScaled(lo, hi);
    // The stored choices, at their own size (a bad or missing one is the finale's to report).
    t.shows([](const json&, std::vector<std::string>& names) {
        KeyStore& ks = keyStore();
        // Filters with the same plainName as choiceSprite, so a name it would reject is not listed
        // here.
        for (const char* key : kChoices)
            if (ks.hasKey(key))
                if (std::string n = ks.getString(key); plainName(n)) names.push_back("Sprite/" + n);
    });
}

}  // namespace game::wings
