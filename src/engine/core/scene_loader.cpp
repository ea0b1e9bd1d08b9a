/*
 * Turns parsed JSON into detached object trees and, in separate functions, puts such trees into a
 * scene. Building has two passes: the first creates objects and fills their components through the
 * registry, while object references only queue a function; the second runs that queue once the
 * roots are known. A prefab named inside an object is built as a document of its own, so its
 * references are settled before the outer document's. A bad value adds an error tagged with its
 * place, and the rest is still built.
 */
#include "engine/core/scene_loader.hpp"

#include <functional>

#include "engine/core/log.hpp"
#include "engine/core/object.hpp"
#include "engine/core/registry.hpp"
#include "engine/core/world.hpp"
#include "engine/resources/resources.hpp"

namespace eng {
namespace {

// Serves one buildFromJson call. It borrows the caller's error list, and queued functions point
// into components being built, so both must stay put until runDeferred has finished.
class FileContext : public LoadContext {
public:
    FileContext(std::string file, bool logErrors, std::vector<std::string>& errors)
        : file_(std::move(file)), log_(logErrors), errors_(errors) {}

    // Gives lines like "scenes/Main.json: objects[0](tap).tag: expected a string"; the middle part
    // is dropped when where is empty.
    void error(const std::string& message) override {
        std::string line = file_ + ": " + (where.empty() ? "" : where + ": ") + message;
        if (log_) log::write(line);
        errors_.push_back(std::move(line));
    }
    void defer(std::function<void(LoadContext&)> fn) override { deferred_.push_back(std::move(fn)); }
    // "Canvas/steps" splits into the root name "Canvas" and the rest "steps"; without a slash the
    // rest is empty. If several roots share a name, the search goes on to the next when one has no
    // match. Usable only from runDeferred on, since roots_ is null before that.
    Object* resolve(const std::string& path) override {
        if (path.empty()) return nullptr;
        size_t slash = path.find('/');
        std::string root = path.substr(0, slash);
        std::string rest = slash == std::string::npos ? "" : path.substr(slash + 1);
        for (auto* r : *roots_)
            if (r->name == root)
                if (Object* hit = r->find(rest)) return hit;
        return nullptr;
    }
    Sprite sprite(const std::string& name) override {
        Sprite s = Sprite::load(name);
        if (!s) error("missing sprite \"" + name + "\"");
        return s;
    }
    // Only reports; the field keeps the name it was given. A clip called "tap" is looked up as
    // "AudioClip/tap", while the other kinds are passed on unchanged.
    void checkNamed(Names kind, const std::string& name) override {
        switch (kind) {
            case Names::Clip:
                if (!res::clip("AudioClip/" + name)) error("missing audio clip \"" + name + "\"");
                break;
            case Names::Prefab:
                if (!res::json(name)) error("missing prefab \"" + name + "\"");
                break;
            case Names::Text:
                if (!res::text(name)) error("missing text \"" + name + "\"");
                break;
            case Names::Sprite:
                sprite(name);
                break;
            case Names::Nothing:
                break;
        }
    }
    void runDeferred(const std::vector<Object*>& roots) {
        roots_ = &roots;
        // Deferred reads may defer again (a binding's argument); run until none are left.
        while (!deferred_.empty()) {
            // A function may call defer while the batch runs. Taking the queue out first keeps
            // such additions from changing the vector being looped over; they form the next batch.
            auto batch = std::move(deferred_);
            deferred_.clear();
            for (auto& fn : batch) fn(*this);
        }
    }

private:
    std::string file_;
    bool log_;
    std::vector<std::string>& errors_;
    std::vector<std::function<void(LoadContext&)>> deferred_;
    const std::vector<Object*>* roots_ = nullptr;
};

// zDefault fills z when a list has two numbers: the scale [2, 3] becomes (2, 3, 1). A lone 2 gives
// the scale (2, 2, 1), a lone 90 the rotation (0, 0, 90). On failure out is untouched and the
// caller skips its setter.
bool readVec3(const json& j, Vec3& out, LoadContext& ctx, const char* what, float zDefault) {
    if (j.is_number()) {
        // A lone number is a z value (rotation) or a uniform scale.
        float f = j.get<float>();
        out = std::string(what) == "rotation" ? Vec3{0, 0, f} : Vec3{f, f, zDefault == 1 ? 1.0f : f};
        return true;
    }
    float f[3] = {0, 0, zDefault};
    if (!detail::readFloats(j, f, 3, 2, ctx)) return false;
    out = {f[0], f[1], f[2]};
    return true;
}

std::unique_ptr<Object> buildObject(const json& j, FileContext& ctx, const std::string& where, int depth);

void readComponent(Object& obj, const json& cj, FileContext& ctx, const std::string& where) {
    ctx.where = where;
    if (!cj.is_object() || !cj.contains("type") || !cj["type"].is_string())
        return ctx.error("a component needs a \"type\"");
    std::string typeName = cj["type"].get<std::string>();
    const TypeInfo* type = Registry::get().find(typeName);
    if (!type) return ctx.error("unknown component type \"" + typeName + "\"");
    // Attached before its fields are read, so a bad or unknown field costs only that field and the
    // component stays on the object.
    Component* c = obj.addComponent(*type);
    for (auto& [key, val] : cj.items()) {
        if (key == "type") continue;
        ctx.where = where + "." + key;
        if (key == "enabled") {
            if (val.is_boolean()) c->setEnabled(val.get<bool>());
            else ctx.error("expected true or false");
            continue;
        }
        const FieldInfo* f = type->field(key);
        if (!f) {
            ctx.error("unknown field \"" + key + "\" of " + typeName);
            continue;
        }
        f->read(*c, val, ctx);
    }
}

std::unique_ptr<Object> buildFromPrefab(const std::string& prefab, FileContext& ctx) {
    auto doc = res::json(prefab);
    if (!doc) {
        ctx.error("missing prefab \"" + prefab + "\"");
        return nullptr;
    }
    // Logging is off because the loop below reports the inner errors again through ctx, which logs
    // them if the outer load does. Only the first root is used; others are destroyed with inner.
    LoadResult inner = buildFromJson(*doc, prefab, false);
    for (auto& e : inner.errors) ctx.error("in prefab: " + e);
    if (inner.roots.empty()) return nullptr;
    return std::move(inner.roots.front());
}

std::unique_ptr<Object> buildObject(const json& j, FileContext& ctx, const std::string& where, int depth) {
    ctx.where = where;
    if (!j.is_object()) {
        ctx.error("an object must be a JSON object");
        return nullptr;
    }
    // The top object has depth 0, so 64 levels of children fit below it. A deeper one is dropped
    // with its subtree while its siblings are still built.
    if (depth > 64) {
        ctx.error("objects nested too deeply");
        return nullptr;
    }
    std::unique_ptr<Object> obj;
    // The prefab is built first because the keys below are applied on top of it: a name or
    // position replaces the prefab's, while components and children are added.
    if (j.contains("prefab")) {
        if (!j["prefab"].is_string()) {
            ctx.where = where + ".prefab";
            ctx.error("expected a prefab name");
            return nullptr;
        }
        ctx.where = where + ".prefab";
        obj = buildFromPrefab(j["prefab"].get<std::string>(), ctx);
        if (!obj) return nullptr;
    } else {
        obj = std::make_unique<Object>("Object");
    }
    // nlohmann::json keeps object keys sorted, so children are built before components, and
    // components before name, whatever the order in the file.
    for (auto& [key, val] : j.items()) {
        std::string at = where + "." + key;
        ctx.where = at;
        Transform& t = obj->transform();
        Vec3 v;
        if (key == "prefab") {
            continue;
        } else if (key == "name") {
            if (val.is_string()) obj->name = val.get<std::string>();
            else ctx.error("expected a string");
        } else if (key == "tag") {
            if (val.is_string()) obj->tag = val.get<std::string>();
            else ctx.error("expected a string");
        } else if (key == "active") {
            if (val.is_boolean()) obj->setActiveFlagOnly(val.get<bool>());
            else ctx.error("expected true or false");
        } else if (key == "position") {
            if (readVec3(val, v, ctx, "position", 0)) t.setLocalPosition(v);
        } else if (key == "rotation") {
            if (readVec3(val, v, ctx, "rotation", 0)) t.setLocalEulerAngles(v);
        } else if (key == "scale") {
            if (readVec3(val, v, ctx, "scale", 1)) t.setLocalScale(v);
        } else if (key == "components") {
            if (!val.is_array()) {
                ctx.error("expected a list of components");
                continue;
            }
            for (size_t i = 0; i < val.size(); ++i)
                readComponent(*obj, val[i], ctx, at + "[" + std::to_string(i) + "]");
        } else if (key == "children") {
            if (!val.is_array()) {
                ctx.error("expected a list of objects");
                continue;
            }
            for (size_t i = 0; i < val.size(); ++i) {
                std::string childAt = at + "[" + std::to_string(i) + "]";
                if (val[i].is_object() && val[i].contains("name") && val[i]["name"].is_string())
                    childAt += "(" + val[i]["name"].get<std::string>() + ")";
                if (auto child = buildObject(val[i], ctx, childAt, depth + 1))
                    obj->adoptDetached(std::move(child));
            }
        } else {
            ctx.error("unknown key \"" + key + "\"");
        }
    }
    return obj;
}

}  // namespace

LoadResult buildFromJson(const json& doc, const std::string& file, bool logErrors) {
    LoadResult result;
    FileContext ctx(file, logErrors, result.errors);
    // This is the scene form, a list of roots. A document without "objects" is taken as a single
    // object with an empty path, so its messages start at the key, like ".scale".
    if (doc.is_object() && doc.contains("objects")) {
        const json& objs = doc["objects"];
        for (auto& [key, val] : doc.items())
            if (key != "objects") {
                ctx.where = key;
                ctx.error("unknown key \"" + key + "\"");
            }
        if (!objs.is_array()) {
            ctx.where = "objects";
            ctx.error("expected a list of objects");
            return result;
        }
        for (size_t i = 0; i < objs.size(); ++i) {
            std::string at = "objects[" + std::to_string(i) + "]";
            if (objs[i].is_object() && objs[i].contains("name") && objs[i]["name"].is_string())
                at += "(" + objs[i]["name"].get<std::string>() + ")";
            if (auto o = buildObject(objs[i], ctx, at, 0)) result.roots.push_back(std::move(o));
        }
    } else if (doc.is_object()) {
        if (auto o = buildObject(doc, ctx, "", 0)) result.roots.push_back(std::move(o));
    } else {
        ctx.error("expected a JSON object");
    }
    // Raw pointers are enough here, as result keeps ownership while references are resolved. Paths
    // reach only these roots, so a prefab cannot refer to objects of the document that uses it.
    std::vector<Object*> roots;
    for (auto& r : result.roots) roots.push_back(r.get());
    ctx.where.clear();
    ctx.runDeferred(roots);
    return result;
}

void placeRoots(std::vector<std::unique_ptr<Object>> roots, Scene& scene) {
    std::vector<Object*> placed;
    for (auto& r : roots) {
        // Taken before the move empties r. The second loop needs the pointers to activate the
        // trees once the whole list is attached, so that starting code can find the other roots.
        placed.push_back(r.get());
        Object::attachRoot(std::move(r), scene);
    }
    for (Object* o : placed) o->activateTree();
}

Object* instantiatePrefab(const std::string& name, Object* parent) {
    auto doc = res::json(name);  // logs a missing or broken file itself
    if (!doc) return nullptr;
    LoadResult r = buildFromJson(*doc, name, true);
    if (r.roots.empty()) return nullptr;
    // A parent that is in no scene falls back to the active scene, as a null parent does.
    Scene& scene = parent && parent->scene() ? *parent->scene() : world::activeScene();
    return Object::place(std::move(r.roots.front()), scene, parent);
}

}  // namespace eng
