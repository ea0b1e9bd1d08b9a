#include <unordered_map>

#include "engine/core/log.hpp"
#include "engine/core/object.hpp"
#include "engine/core/registry.hpp"
#include "engine/core/world.hpp"

namespace eng {
namespace {

struct Pair {
    const Component* from;
    Component* to;
};

std::unique_ptr<Object> cloneTree(const Object& src, std::unordered_map<const Handled*, Handled*>& map,
                                  std::vector<Pair>& comps) {
    auto dst = std::make_unique<Object>(src.name);
    map[&src] = dst.get();
    dst->tag = src.tag;
    dst->setActiveFlagOnly(src.activeSelf());
    dst->transform().setLocalPosition(src.transform().localPosition());
    dst->transform().setLocalEulerAngles(src.transform().localEulerAngles());
    dst->transform().setLocalScale(src.transform().localScale());
    for (auto& c : src.components()) {
        if (c->isDestroyed()) continue;
        Component* copy = dst->addComponent(c->type());
        copy->setEnabled(c->enabled());
        map[c.get()] = copy;
        comps.push_back({c.get(), copy});
    }
    for (size_t i = 0; i < src.childCount(); ++i)
        dst->adoptDetached(cloneTree(*src.child(i), map, comps));
    return dst;
}

}  // namespace

bool Component::isDestroyed() const { return destroyPending_; }

Object* Object::instantiate(const Object& original, Object* parent) {
    std::unordered_map<const Handled*, Handled*> map;
    std::vector<Pair> comps;
    auto copy = cloneTree(original, map, comps);
    Remap remap = [&map](Handled* h) -> Handled* {
        if (!h) return nullptr;
        auto it = map.find(h);
        return it == map.end() ? h : it->second;
    };
    for (auto& p : comps)
        for (auto& f : p.from->type().fields) f.copy(*p.from, *p.to, remap);
    Scene& scene = parent && parent->scene() ? *parent->scene()
                   : original.scene()        ? world::activeScene()
                                             : world::activeScene();
    return place(std::move(copy), scene, parent);
}

}  // namespace eng
