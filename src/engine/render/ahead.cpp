#include "engine/render/ahead.hpp"

#include <algorithm>
#include <map>
#include <set>

namespace eng::render::ahead {
namespace {

struct Registry {
    std::set<std::string> fits;
    std::map<std::string, std::vector<detail::Expected>> scenes;
    std::vector<std::string> changed;
};
Registry& registry() {
    static Registry r;
    return r;
}

void put(const std::string& scene, detail::Expected e) {
    Registry& r = registry();
    auto& list = r.scenes[scene];
    // One saying per object and kind: a new one replaces the old.
    std::erase_if(list, [&](const detail::Expected& x) {
        return x.kind == e.kind && x.path == e.path && x.under == e.under;
    });
    list.push_back(std::move(e));
    if (std::find(r.changed.begin(), r.changed.end(), scene) == r.changed.end())
        r.changed.push_back(scene);
}

}  // namespace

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

void forget(const std::string& scene) { registry().scenes.erase(scene); }

namespace detail {

const std::vector<Expected>* expected(const std::string& scene) {
    auto& s = registry().scenes;
    auto it = s.find(scene);
    return it == s.end() ? nullptr : &it->second;
}

bool fitsParent(const std::string& componentType) { return registry().fits.count(componentType) > 0; }

std::vector<std::string> takeChanged() {
    std::vector<std::string> out;
    out.swap(registry().changed);
    return out;
}

}  // namespace detail
}  // namespace eng::render::ahead
