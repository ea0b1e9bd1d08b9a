#pragma once
// Scene objects: a name, a tag, an active flag, a transform, components and ordered children.
// Objects live in a scene (or among the objects that survive scene loads); destruction is
// deferred to the end of the frame, so a destroyed object is still found until then.
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "engine/core/component.hpp"
#include "engine/core/handle.hpp"
#include "engine/core/transform.hpp"
#include "engine/core/value.hpp"

namespace eng {

class Scene;
struct TypeInfo;
const TypeInfo& typeInfoFor(std::type_index type, const char* fallbackName,
                            std::unique_ptr<Component> (*make)());

class Object : public Handled {
public:
    // Creates an active object in the active scene (at the root, or under `parent`).
    static Object* create(std::string name = "Object", Object* parent = nullptr);
    ~Object() override;

    std::string name;
    std::string tag;

    Transform& transform() { return transform_; }
    const Transform& transform() const { return transform_; }

    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const { return activeInHierarchy_; }
    void setActive(bool active);

    Object* parent() const { return parent_; }
    // Keeps world position, rotation and scale by default; false keeps the local values.
    void setParent(Object* newParent, bool worldPositionStays = true);
    size_t childCount() const { return children_.size(); }
    Object* child(size_t i) const { return i < children_.size() ? children_[i].get() : nullptr; }
    int siblingIndex() const;
    void setSiblingIndex(int index);
    void setAsFirstSibling() { setSiblingIndex(0); }
    void setAsLastSibling() { setSiblingIndex(1 << 30); }
    bool isChildOf(const Object& ancestor) const;
    // Child path such as "bg/yes" (inactive children included).
    Object* find(std::string_view path) const;
    // "bg/yes" below this object's scene root path, e.g. "Canvas/bg/yes".
    std::string path() const;

    Scene* scene() const { return scene_; }
    bool isDestroyed() const { return destroyPending_; }

    // Components.
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }
    template <class T>
    T* getComponent() const {
        for (auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get())) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> getComponents() const {
        std::vector<T*> out;
        for (auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
        return out;
    }
    template <class T>
    T* getComponentInChildren(bool includeInactive = false) const {
        if (!includeInactive && !activeInHierarchy_) return nullptr;
        if (auto* t = getComponent<T>()) return t;
        for (auto& ch : children_)
            if (auto* t = ch->getComponentInChildren<T>(includeInactive)) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> getComponentsInChildren(bool includeInactive = false) const {
        std::vector<T*> out;
        collect<T>(out, includeInactive);
        return out;
    }
    Component* getComponent(std::string_view typeName) const;
    template <class T>
    T* addComponent() {
        const TypeInfo& info = typeInfoFor(
            typeid(T), typeid(T).name(),
            []() -> std::unique_ptr<Component> { return std::make_unique<T>(); });
        return static_cast<T*>(addComponent(info));
    }
    Component* addComponent(const TypeInfo& type);

    // Calls the operation `op` on every component that has it (the host's messages use this).
    void sendMessage(std::string_view op, const Value& arg = {});

    // Deferred to the end of the frame.
    static void destroy(Object* obj);
    static void destroy(Component* component);
    // Moves a root object (or the root of obj) among the objects that survive scene loads.
    static void dontDestroyOnLoad(Object* obj);
    // Deep copy of the subtree with every component and registered field; references into the
    // copied subtree point into the copy. The copy is placed under `parent` (or at the root).
    // A destroyed copy's objects are kept for the next copy of the same original (while that
    // lives, until the scene changes): the next copy reuses them, with new components, new
    // identities and the original's values, exactly as a fresh copy would be.
    static Object* instantiate(const Object& original, Object* parent = nullptr);

    // Engine use: an object not yet in any scene (the loader builds trees before placing them).
    explicit Object(std::string objName);
    static Object* place(std::unique_ptr<Object> obj, Scene& scene, Object* parent);
    std::unique_ptr<Object> detach();
    void adoptDetached(std::unique_ptr<Object> child);            // builds a tree, no callbacks
    static void attachRoot(std::unique_ptr<Object> obj, Scene& scene);  // no callbacks yet
    void setActiveFlagOnly(bool a) { activeSelf_ = a; }
    void activateTree();  // runs created/enabled callbacks for a freshly placed tree

private:
    friend class Scene;
    friend struct Lifecycle;
    friend struct CopyPool;
    template <class T>
    void collect(std::vector<T*>& out, bool includeInactive) const {
        if (!includeInactive && !activeInHierarchy_) return;
        for (auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
        for (auto& ch : children_) ch->collect<T>(out, includeInactive);
    }
    void refreshActive(bool parentActive);
    void setSceneRecursive(Scene* s);
    std::vector<std::unique_ptr<Object>>& siblings();

    Transform transform_{*this};
    bool activeSelf_ = true;
    bool activeInHierarchy_ = false;  // true once placed in an active chain
    bool destroyPending_ = false;
    uint64_t copyOf_ = 0;  // root of a copy: the original's handle token, for the copy pool
    Object* parent_ = nullptr;
    Scene* scene_ = nullptr;
    std::vector<std::unique_ptr<Object>> children_;
    std::vector<std::unique_ptr<Component>> components_;
};

class Scene {
public:
    explicit Scene(std::string sceneName) : name(std::move(sceneName)) {}
    ~Scene();
    std::string name;
    std::vector<std::unique_ptr<Object>> roots;
    Object* findRoot(std::string_view rootName) const;
};

}  // namespace eng
