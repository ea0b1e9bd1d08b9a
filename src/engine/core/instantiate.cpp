#include <algorithm>
#include <utility>
#include <vector>

#include "engine/core/copy_pool.hpp"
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

// What one copy needs while it is made; kept between copies so a warm copy allocates nothing.
struct Scratch {
    std::vector<std::pair<const Handled*, Handled*>> map;  // original -> copy, sorted to look up
    std::vector<Pair> comps;
    bool busy = false;
};

Scratch& sharedScratch() {
    static Scratch s;
    return s;
}

// The original's values onto an object of the copy: a fresh one (made here) or a kept one.
void copyObject(const Object& src, Object& dst, Scratch& s) {
    s.map.emplace_back(&src, &dst);
    dst.name = src.name;
    dst.tag = src.tag;
    dst.setActiveFlagOnly(src.activeSelf());
    dst.transform().setLocalPosition(src.transform().localPosition());
    dst.transform().setLocalEulerAngles(src.transform().localEulerAngles());
    dst.transform().setLocalScale(src.transform().localScale());
    for (auto& c : src.components()) {
        if (c->isDestroyed()) continue;
        Component* copy = dst.addComponent(c->type());
        copy->setEnabled(c->enabled());
        s.map.emplace_back(c.get(), copy);
        s.comps.push_back({c.get(), copy});
    }
}

std::unique_ptr<Object> cloneTree(const Object& src, Scratch& s) {
    auto dst = std::make_unique<Object>(std::string());
    copyObject(src, *dst, s);
    for (size_t i = 0; i < src.childCount(); ++i) dst->adoptDetached(cloneTree(*src.child(i), s));
    return dst;
}

// Fields last, once every object and component of the copy exists: references into the
// original's subtree are pointed into the copy.
void copyFields(Scratch& s) {
    std::sort(s.map.begin(), s.map.end());
    Remap remap = [&s](Handled* h) -> Handled* {
        if (!h) return nullptr;
        auto it = std::lower_bound(s.map.begin(), s.map.end(), h,
                                   [](const auto& e, const Handled* k) { return e.first < k; });
        return it != s.map.end() && it->first == h ? it->second : h;
    };
    for (auto& p : s.comps)
        for (auto& f : p.from->type().fields) f.copy(*p.from, *p.to, remap);
}

struct Kept {
    uint64_t original;
    std::vector<std::unique_ptr<Object>> trees;
};

// Never destroyed at exit, like the scenes (object.cpp): kept objects outlive the lists they use.
std::vector<Kept>& kept() {
    static auto* k = new std::vector<Kept>;
    return *k;
}

bool sameShape(const Object& a, const Object& b) {
    if (a.childCount() != b.childCount()) return false;
    for (size_t i = 0; i < a.childCount(); ++i)
        if (!sameShape(*a.child(i), *b.child(i))) return false;
    return true;
}

}  // namespace

// Frees what a destroyed object owns in the order its destructor would (children, then
// components, then its own identity), keeping the objects themselves.
void CopyPool::strip(Object& o) {
    for (auto& ch : o.children_) strip(*ch);
    o.components_.clear();
    o.retireHandle();
    o.scene_ = nullptr;
    o.destroyPending_ = false;
    o.activeInHierarchy_ = false;
    o.copyOf_ = 0;
}

void CopyPool::renew(Object& o) {
    o.renewHandle();
    for (auto& ch : o.children_) renew(*ch);
}

bool CopyPool::keep(std::unique_ptr<Object>& obj) {
    if (!obj || obj->copyOf_ == 0 || !Handled::resolveToken(obj->copyOf_)) return false;
    const uint64_t original = obj->copyOf_;
    auto& k = kept();
    // Copies kept for originals that have died since are of no more use.
    std::erase_if(k, [](const Kept& e) { return !Handled::resolveToken(e.original); });
    auto it = std::find_if(k.begin(), k.end(), [&](const Kept& e) { return e.original == original; });
    if (it == k.end()) {
        k.push_back({original, {}});
        it = k.end() - 1;
    }
    strip(*obj);
    it->trees.push_back(std::move(obj));
    return true;
}

void CopyPool::clear() {
    // Moved out first: freeing runs destructors, which must not find the list half changed.
    std::vector<Kept> all;
    all.swap(kept());
    all.clear();
}

std::unique_ptr<Object> CopyPool::take(const Object& original) {
    auto& k = kept();
    const uint64_t key = original.handleToken();
    auto it = std::find_if(k.begin(), k.end(), [&](const Kept& e) { return e.original == key; });
    if (it == k.end()) return nullptr;
    while (!it->trees.empty()) {
        std::unique_ptr<Object> t = std::move(it->trees.back());
        it->trees.pop_back();
        // The original changed shape since (children added or moved away): made afresh.
        if (sameShape(original, *t)) {
            renew(*t);
            return t;
        }
    }
    return nullptr;
}

bool Component::isDestroyed() const { return destroyPending_; }

namespace {

void resetTree(const Object& src, Object& dst, Scratch& s) {
    copyObject(src, dst, s);
    for (size_t i = 0; i < src.childCount(); ++i) resetTree(*src.child(i), *dst.child(i), s);
}

}  // namespace

Object* Object::instantiate(const Object& original, Object* parent) {
    std::unique_ptr<Object> copy;
    {
        // Shared unless a field copy comes back here (then this call gets scratch of its own).
        Scratch local;
        Scratch& s = sharedScratch().busy ? local : sharedScratch();
        s.busy = true;
        s.map.clear();
        s.comps.clear();
        struct Release {
            Scratch& s;
            ~Release() { s.busy = false; }
        } release{s};
        copy = CopyPool::take(original);
        if (copy)
            resetTree(original, *copy, s);
        else
            copy = cloneTree(original, s);
        copy->copyOf_ = original.handleToken();
        copyFields(s);
    }
    Scene& scene = parent && parent->scene() ? *parent->scene() : world::activeScene();
    return place(std::move(copy), scene, parent);
}

}  // namespace eng
