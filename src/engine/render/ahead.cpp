/*
 * Stores, by scene name, what code says it will show, and queues the scenes that need another
 * look. The public functions fill in an Expected and hand it to put, which files it and queues the
 * scene; the detail functions let the reader drain the queue and fetch each list. All of this
 * lives in one registry without a lock, so calls must stay on one thread. announceScaled stands
 * apart from the registry: it works out the size a sprite will have after a scale change and
 * passes it to announce.
 */
#include "engine/render/ahead.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "engine/core/object.hpp"
#include "engine/core/sprite.hpp"
#include "engine/render/renderer.hpp"
#include "engine/ui/ui.hpp"

namespace eng::render::ahead {
namespace {

struct Registry {
    std::set<std::string> fits;
    std::map<std::string, std::vector<detail::Expected>> scenes;
    std::vector<std::string> changed;
};
// Built on first use, so it is ready even for calls made during static initialisation.
Registry& registry() {
    static Registry r;
    return r;
}

void put(const std::string& scene, detail::Expected e) {
    Registry& r = registry();
    auto& list = r.scenes[scene];
    // One saying per object and kind: a new one replaces the old.
    std::erase_if(list, [&](const detail::Expected& x) {
        // `under` stays empty except for Copies. Different kinds for one path live side by side.
        return x.kind == e.kind && x.path == e.path && x.under == e.under;
    });
    list.push_back(std::move(e));
    // A scene already waiting keeps its place in the queue.
    if (std::find(r.changed.begin(), r.changed.end(), scene) == r.changed.end())
        r.changed.push_back(scene);
}

}  // namespace

// Holds for every scene: it queues none, and forget() does not undo it.
void fitsParent(const std::string& componentType) { registry().fits.insert(componentType); }

void texts(const std::string& scene, const std::string& path, std::vector<std::string> strings) {
    detail::Expected e;
    e.kind = detail::Expected::Texts;
    e.path = path;
    e.strings = std::move(strings);
    put(scene, std::move(e));
}

void copies(const std::string& scene, const std::string& path, const std::string& under,
            std::vector<std::string> strings, std::vector<std::string> sprites) {
    detail::Expected e;
    e.kind = detail::Expected::Copies;
    e.path = path;
    e.under = under;
    e.strings = std::move(strings);
    e.sprites = std::move(sprites);
    put(scene, std::move(e));
}

void sprites(const std::string& scene, const std::string& path, std::vector<std::string> sprites,
             bool asChildren) {
    detail::Expected e;
    e.kind = asChildren ? detail::Expected::Children : detail::Expected::Sprites;
    e.path = path;
    e.sprites = std::move(sprites);
    put(scene, std::move(e));
}

void soon(const std::string& scene) {
    Registry& r = registry();
    if (std::find(r.changed.begin(), r.changed.end(), scene) == r.changed.end()) r.changed.push_back(scene);
}

// Leaves the queue alone, so a waiting scene can still come out of takeChanged() with nothing
// expected.
void forget(const std::string& scene) { registry().scenes.erase(scene); }

namespace detail {

// The pointer leads into the registry: later sayings change the list behind it, and forget() ends
// its life.
const std::vector<Expected>* expected(const std::string& scene) {
    auto& s = registry().scenes;
    auto it = s.find(scene);
    return it == s.end() ? nullptr : &it->second;
}

bool fitsParent(const std::string& componentType) { return registry().fits.count(componentType) > 0; }

std::vector<std::string> takeChanged() {
    std::vector<std::string> out;
    // The swap empties the queue, so a scene can be queued again afterwards.
    out.swap(registry().changed);
    return out;
}

}  // namespace detail
}  // namespace eng::render::ahead

namespace eng::render {

void announceScaled(const Object& shown, const std::string& sprite, const Object& scaled, Vec3 to,
                    bool ownSize) {
    const Object* where = scaled.parent();
    if (!where || !Renderer::current()) return;
    Vec2 size{0, 0};
    if (auto* rt = shown.getComponent<RectTransform>(); rt && !ownSize) size = rt->size();
    if (!(size.x > 0 && size.y > 0)) {
        const Sprite s = Sprite::load(sprite);
        if (!s) return;
        size = {s.width(), s.height()};
    }
    const Object* o = &shown;
    // Gathers the scales from `shown` up to just below `scaled`, whose current scale is left out
    // because `to` takes its place. A 100x50 rectangle under a parent at 0.5, with `to` at 2,
    // comes out as 100x50.
    for (; o && o != &scaled; o = o->parent()) {
        const Vec3 k = o->transform().localScale();
        size.x *= std::abs(k.x);
        size.y *= std::abs(k.y);
    }
    if (o != &scaled) return;  // not a parent of `shown`
    size.x *= std::abs(to.x);
    size.y *= std::abs(to.y);
    // Any size under the renderer's smallest step is drawn from the same picture as no size;
    // a zero would mean the sprite's own size to announce().
    constexpr float kNoSize = 1e-4f;
    if (!(size.x > 0 && size.y > 0)) size = {kNoSize, kNoSize};
    announce(*where, sprite, size);
}

}  // namespace eng::render
