/*
 * Runs the life of objects and components: placement in a scene, activation, per-frame callbacks
 * and deferred destruction. Scenes own root objects, and objects own their children and
 * components; the Lifecycle list adds raw component pointers for the update passes. Activation
 * flows down through refreshActive into Awake and OnEnable, which queues Start, and runStarts then
 * admits the component to the updates. Object::destroy marks and queues, and flushDestroyed later
 * runs OnDisable and OnDestroy and takes the target out. Callbacks may add objects or components
 * in mid-walk, so the loops around them go by index.
 */
#include "engine/core/object.hpp"

#include <algorithm>

#include "engine/core/copy_pool.hpp"
#include "engine/core/log.hpp"
#include "engine/core/registry.hpp"
#include "engine/core/world.hpp"
#include "engine/time/scheduler.hpp"

namespace eng {

// Lifecycle plumbing shared by objects, components and the world.
struct Lifecycle {
    // Components in the order they were added. Each one's listIndex_ is its slot here, so the
    // destructor can clear the slot without a search.
    static std::vector<Component*>& list() {
        static std::vector<Component*> l;
        return l;
    }
    static bool& listDirty() {
        static bool d = false;
        return d;
    }
    // Components waiting for Start. Held as Refs because a component can be freed before its turn;
    // runStarts checks for null.
    static std::vector<Ref<Component>>& startQueue() {
        static std::vector<Ref<Component>> q;
        return q;
    }
    static std::vector<Ref<Object>>& destroyedObjects() {
        static std::vector<Ref<Object>> q;
        return q;
    }
    static std::vector<Ref<Component>>& destroyedComponents() {
        static std::vector<Ref<Component>> q;
        return q;
    }

    // A destroyed object (or component) hears only OnDisable and OnDestroy from then on.
    static bool gone(const Component& c) { return c.destroyPending_ || c.object_->destroyPending_; }
    // The flag is set before the callback, so an OnEnable that comes back here does not run twice.
    // Being disabled and enabled again before Start queues a component twice, which is harmless
    // because runStarts skips those already started.
    static void enable(Component& c) {
        if (c.enabledCalled_ || gone(c)) return;
        c.enabledCalled_ = true;
        world::guard(c, "OnEnable", [&] { c.OnEnable(); });
        if (!c.started_) startQueue().push_back(Ref<Component>(&c));
    }
    // Pairs with enable: without an earlier OnEnable there is no OnDisable. There is no gone()
    // test here, since a destroyed component must still hear this callback.
    static void disable(Component& c) {
        if (!c.enabledCalled_) return;
        c.enabledCalled_ = false;
        world::guard(c, "OnDisable", [&] { c.OnDisable(); });
    }
    static void awake(Component& c) {
        if (c.awoken_ || gone(c)) return;
        c.awoken_ = true;
        world::guard(c, "Awake", [&] { c.Awake(); });
    }
    // The object just became active in the hierarchy.
    static void activated(Object& o) {
        // Awake may add components and reallocate the vector, so iterators would break. A
        // component added that way is already awake and enabled through addComponent, and its
        // flags keep this loop from repeating the callbacks.
        for (size_t i = 0; i < o.components_.size(); ++i) {
            Component* c = o.components_[i].get();
            awake(*c);
            // The active flag is read again because an Awake may have deactivated the object.
            if (c->enabled_ && o.activeInHierarchy_) enable(*c);
        }
    }
    // Deactivating the object stops routines as well as disabling components, whereas
    // setEnabled(false) on a component makes no such call.
    static void deactivated(Object& o) {
        for (size_t i = 0; i < o.components_.size(); ++i) {
            Component* c = o.components_[i].get();
            disable(*c);
            scheduler::stopAll(*c);
        }
    }
    // Disabled and destroyed callbacks for a subtree that is about to be freed.
    static void teardown(Object& o) {
        // Children go before the object's own components, so a parent's OnDestroy runs after those
        // of its descendants. The active flag drops last, which lets the callbacks still see the
        // object as active.
        for (size_t i = 0; i < o.children_.size(); ++i) teardown(*o.children_[i]);
        for (size_t i = 0; i < o.components_.size(); ++i) teardownComponent(*o.components_[i]);
        o.activeInHierarchy_ = false;
    }
    static void teardownComponent(Component& c) {
        disable(c);
        // OnDestroy pairs with Awake: a component whose object was never active hears neither.
        if (c.awoken_) world::guard(c, "OnDestroy", [&] { c.OnDestroy(); });
        c.awoken_ = false;  // no second OnDestroy
        scheduler::forget(c);
    }
    static void startMark(Component& c) { c.started_ = true; }
    static void setListIndex(Component& c, size_t i) { c.listIndex_ = i; }
    // The erase frees the component, so the reference passed in is dangling once this returns.
    static void removeComponent(Component& c) {
        auto& v = c.object_->components_;
        auto it = std::find_if(v.begin(), v.end(), [&c](auto& p) { return p.get() == &c; });
        if (it != v.end()) v.erase(it);
    }
    // Marks the whole subtree at once, so gone() holds for its components from now on although
    // only the top object is queued for freeing.
    static void markDestroyed(Object& o) {
        o.destroyPending_ = true;
        for (auto& ch : o.children_) markDestroyed(*ch);
        for (auto& c : o.components_) c->destroyPending_ = true;
    }
};

// ---------------------------------------------------------------------------------- Component

Component::~Component() {
    auto& l = Lifecycle::list();
    // A component that was never added to an object has no slot of its own, hence the pointer
    // comparison. The slot is nulled rather than erased so that an update pass in progress keeps
    // its indices.
    if (listIndex_ < l.size() && l[listIndex_] == this) {
        l[listIndex_] = nullptr;
        Lifecycle::listDirty() = true;
    }
    scheduler::forget(*this);
}

Transform& Component::transform() const { return object_->transform(); }
const std::string& Component::typeName() const { return type_->name; }
bool Component::isActiveAndEnabled() const { return enabled_ && object_->activeInHierarchy(); }

// On an inactive object only the flag changes; OnEnable follows when the object is activated,
// because Lifecycle::activated reads enabled_.
void Component::setEnabled(bool on) {
    if (enabled_ == on) return;
    enabled_ = on;
    if (!object_->activeInHierarchy()) return;
    if (on)
        Lifecycle::enable(*this);
    else
        Lifecycle::disable(*this);
}

void Component::startRoutine(std::string name, Routine routine) {
    // Like a disabled-object routine in most engines: refused, since it could never resume
    // in a way the caller expects.
    if (!object_->activeInHierarchy()) {
        log::write("routine " + name + " not started: " + object_->name + " is inactive");
        return;
    }
    scheduler::start(*this, std::move(name), std::move(routine));
}
void Component::stopRoutine(std::string_view name) { scheduler::stop(*this, name); }
void Component::stopAllRoutines() { scheduler::stopAll(*this); }
bool Component::isRoutineRunning(std::string_view name) const {
    return scheduler::running(*this, name);
}
void Component::invoke(std::string op, double delay) { scheduler::invoke(*this, std::move(op), delay); }
void Component::invokeRepeating(std::string op, double delay, double rate) {
    // A negative rate reaches the scheduler as 0: -2 becomes 0, 0.5 stays 0.5.
    scheduler::invoke(*this, std::move(op), delay, rate < 0 ? 0 : rate);
}
void Component::cancelInvoke(std::string_view op) { scheduler::cancelInvoke(*this, op); }
void Component::cancelInvoke() { scheduler::cancelAllInvokes(*this); }
bool Component::isInvoking(std::string_view op) const { return scheduler::invoking(*this, op); }
bool Component::isInvoking() const { return scheduler::invokingAny(*this); }

bool Component::hasOp(std::string_view op) const { return type_->op(op) != nullptr; }

// True means the operation was found and called; it says nothing about how the call went.
bool Component::callOp(std::string_view op, const Value& arg) {
    const OpInfo* info = type_->op(op);
    if (!info) {
        log::write("no operation " + std::string(op) + " on " + type_->name + " of " +
                   object_->name);
        return false;
    }
    world::guard(*this, info->name.c_str(), [&] { info->call(*this, arg); });
    return true;
}

// ------------------------------------------------------------------------------------- Object

Object::Object(std::string objName) : name(std::move(objName)) {}

Object::~Object() {
    // Children first, then components, so nothing sees a half-freed parent.
    children_.clear();
    components_.clear();
}

Object* Object::create(std::string objName, Object* parent) {
    auto obj = std::make_unique<Object>(std::move(objName));
    return place(std::move(obj), parent ? *parent->scene_ : world::activeScene(), parent);
}

// Links the object and sets its scene before refreshActive, since that step runs Awake and
// OnEnable, which may look at the parent, the scene or the siblings. The raw pointer is taken
// first because the unique_ptr is empty after the move.
Object* Object::place(std::unique_ptr<Object> obj, Scene& scene, Object* parent) {
    Object* raw = obj.get();
    // Made under an object on its way out: it goes with it.
    if (parent && parent->destroyPending_) Lifecycle::markDestroyed(*raw);
    if (parent && parent->scene_) {
        raw->parent_ = parent;
        parent->children_.push_back(std::move(obj));
        raw->setSceneRecursive(parent->scene_);
        raw->refreshActive(parent->activeInHierarchy_);
    } else {
        raw->parent_ = nullptr;
        scene.roots.push_back(std::move(obj));
        raw->setSceneRecursive(&scene);
        raw->refreshActive(true);
    }
    return raw;
}

// Only links, without callbacks. A tree can be built this way with no scene, then given one by
// attachRoot and woken by activateTree, in that order.
void Object::adoptDetached(std::unique_ptr<Object> child) {
    child->parent_ = this;
    child->setSceneRecursive(scene_);
    children_.push_back(std::move(child));
}

void Object::attachRoot(std::unique_ptr<Object> obj, Scene& scene) {
    Object* raw = obj.get();
    raw->parent_ = nullptr;
    scene.roots.push_back(std::move(obj));
    raw->setSceneRecursive(&scene);
}

void Object::activateTree() { refreshActive(parent_ ? parent_->activeInHierarchy_ : scene_ != nullptr); }

void Object::setSceneRecursive(Scene* s) {
    scene_ = s;
    for (auto& ch : children_) ch->setSceneRecursive(s);
}

// An object is active when its parent chain, its own flag and its scene all allow it. If the
// result is unchanged the walk stops here, as the children depend on nothing else above them:
// calling setActive(false) under an inactive parent stores the flag and runs no callback.
void Object::refreshActive(bool parentActive) {
    bool now = parentActive && activeSelf_ && scene_ != nullptr;
    if (now == activeInHierarchy_) return;
    activeInHierarchy_ = now;
    if (now) {
        Lifecycle::activated(*this);
    } else {
        Lifecycle::deactivated(*this);
    }
    // Passes the member instead of the local, because the callbacks above may have switched this
    // object again. Going by index also covers children they add.
    for (size_t i = 0; i < children_.size(); ++i) children_[i]->refreshActive(activeInHierarchy_);
}

void Object::setActive(bool active) {
    if (activeSelf_ == active) return;
    activeSelf_ = active;
    refreshActive(parent_ ? parent_->activeInHierarchy_ : scene_ != nullptr);
}

// Needs a parent or a scene; the callers return early when both are missing.
std::vector<std::unique_ptr<Object>>& Object::siblings() {
    if (parent_) return parent_->children_;
    return scene_->roots;
}

// Hands ownership to the caller, who must attach the object again or let it be freed. The parent
// link is cleared but scene_ keeps its old value, so whoever attaches it sets the scene anew. The
// result is empty if the object was not found among its siblings.
std::unique_ptr<Object> Object::detach() {
    std::unique_ptr<Object> self;
    if (!parent_ && !scene_) return self;
    auto& sib = siblings();
    auto it = std::find_if(sib.begin(), sib.end(), [this](auto& p) { return p.get() == this; });
    if (it != sib.end()) {
        self = std::move(*it);
        sib.erase(it);
    }
    parent_ = nullptr;
    return self;
}

void Object::setParent(Object* newParent, bool worldPositionStays) {
    if (newParent == parent_) return;
    if (newParent && (newParent == this || newParent->isChildOf(*this))) {
        log::write("cannot parent " + name + " under its own descendant " + newParent->name);
        return;
    }
    // World values come from the current parent chain, so they must be read before detach() cuts
    // it.
    Vec3 worldPos = transform_.position();
    Vec3 worldRot = transform_.eulerAngles();
    Vec3 worldScale = transform_.lossyScale();
    // Moving to the root keeps the object in its own scene; one without a scene goes to the active
    // scene.
    Scene* targetScene = newParent ? newParent->scene_ : scene_;
    if (!targetScene) targetScene = &world::activeScene();
    auto self = detach();
    if (!self) return;
    // As in place(), joining a parent that is being destroyed means going with it.
    if (newParent && newParent->destroyPending_) Lifecycle::markDestroyed(*this);
    if (newParent) {
        parent_ = newParent;
        newParent->children_.push_back(std::move(self));
    } else {
        targetScene->roots.push_back(std::move(self));
    }
    setSceneRecursive(targetScene);
    if (worldPositionStays) {
        transform_.setPosition(worldPos);
        transform_.setEulerAngles(worldRot);
        Vec3 ps = newParent ? newParent->transform_.lossyScale() : Vec3{1, 1, 1};
        // Local scale is world scale divided by the parent's, per axis: 6 under a parent scaled 2
        // gives 3. A zero parent axis has no such quotient, so the world value 6 is used as it is.
        auto div = [](float a, float b) { return b == 0 ? a : a / b; };
        transform_.setLocalScale({div(worldScale.x, ps.x), div(worldScale.y, ps.y), div(worldScale.z, ps.z)});
    }
    // Comes last so that enable and disable callbacks find the new parent and transform in place.
    refreshActive(parent_ ? parent_->activeInHierarchy_ : true);
}

int Object::siblingIndex() const {
    if (!parent_ && !scene_) return 0;
    auto& sib = const_cast<Object*>(this)->siblings();
    for (size_t i = 0; i < sib.size(); ++i)
        if (sib[i].get() == this) return static_cast<int>(i);
    return 0;
}

void Object::setSiblingIndex(int index) {
    if (!parent_ && !scene_) return;
    auto& sib = siblings();
    int cur = siblingIndex();
    // Out-of-range values go to the nearest end; setAsLastSibling relies on this by passing a huge
    // index.
    index = std::clamp(index, 0, static_cast<int>(sib.size()) - 1);
    if (index == cur) return;
    auto self = std::move(sib[cur]);
    sib.erase(sib.begin() + cur);
    // The index means the final position, counted after removal: moving A to 2 in [A, B, C] leaves
    // [B, C], and inserting at 2 gives [B, C, A].
    sib.insert(sib.begin() + index, std::move(self));
}

bool Object::isChildOf(const Object& ancestor) const {
    for (Object* p = parent_; p; p = p->parent_)
        if (p == &ancestor) return true;
    return false;
}

// Walks one part at a time: "bg/yes" looks for a child "bg", then for "yes" below it. An empty
// path returns this object, empty parts and "." are skipped, so "a//b" equals "a/b", and ".."
// above a root gives null. The first child with a matching name is taken without backtracking, so
// a second "bg" is not searched.
Object* Object::find(std::string_view path) const {
    const Object* cur = this;
    while (!path.empty()) {
        size_t slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            cur = cur->parent_;
            if (!cur) return nullptr;
            continue;
        }
        const Object* next = nullptr;
        for (auto& ch : cur->children_)
            if (ch->name == part) {
                next = ch.get();
                break;
            }
        if (!next) return nullptr;
        cur = next;
    }
    return const_cast<Object*>(cur);
}

std::string Object::path() const {
    std::string p = name;
    for (Object* a = parent_; a; a = a->parent_) p = a->name + "/" + p;
    return p;
}

// Compares the registered name exactly, so a base type's name does not find a derived component,
// unlike the template version with its dynamic_cast.
Component* Object::getComponent(std::string_view typeName) const {
    for (auto& c : components_)
        if (c->typeName() == typeName) return c.get();
    return nullptr;
}

// Owner and type are set before any callback, since most Component methods read them. On an
// inactive object the callbacks wait until it is activated.
Component* Object::addComponent(const TypeInfo& type) {
    auto comp = type.make();
    Component* c = comp.get();
    c->object_ = this;
    c->type_ = &type;
    components_.push_back(std::move(comp));
    auto& l = Lifecycle::list();
    // The size before the push is the slot the component is about to get.
    c->listIndex_ = l.size();
    l.push_back(c);
    if (activeInHierarchy_) {
        Lifecycle::awake(*c);
        // Both flags are checked after Awake, which may have disabled the component or deactivated
        // the object.
        if (c->enabled_ && activeInHierarchy_) Lifecycle::enable(*c);
    }
    return c;
}

void Object::sendMessage(std::string_view op, const Value& arg) {
    for (size_t i = 0; i < components_.size(); ++i) {
        Component* c = components_[i].get();
        // Asking first avoids the "no operation" line that callOp logs for components without it.
        if (c->hasOp(op)) c->callOp(op, arg);
    }
}

// Safe to repeat: a marked object is not queued again, and neither is a descendant, which was
// marked with it and goes when it goes.
void Object::destroy(Object* obj) {
    if (!obj || obj->destroyPending_) return;
    Lifecycle::markDestroyed(*obj);
    Lifecycle::destroyedObjects().push_back(Ref<Object>(obj));
}

void Object::destroy(Component* component) {
    if (!component || component->destroyPending_) return;
    component->destroyPending_ = true;
    Lifecycle::destroyedComponents().push_back(Ref<Component>(component));
}

void Object::dontDestroyOnLoad(Object* obj) {
    if (!obj) return;
    while (obj->parent_) obj = obj->parent_;
    Scene& keep = world::persistentScene();
    if (obj->scene_ == &keep) return;
    // The root moves without refreshActive, so its active state stays as it was and no callback
    // runs.
    auto self = obj->detach();
    if (!self) return;
    keep.roots.push_back(std::move(self));
    obj->setSceneRecursive(&keep);
}

// -------------------------------------------------------------------------------------- Scene

Scene::~Scene() {
    roots.clear();
}

Object* Scene::findRoot(std::string_view rootName) const {
    for (auto& r : roots)
        if (r->name == rootName) return r.get();
    return nullptr;
}

// -------------------------------------------------------------------------------------- world

namespace world {
namespace {
// The two scenes are never destroyed at exit: objects still in them would run their destructors
// after the lists and pools they unregister from (other function statics) were gone. reset()
// empties them in order; whatever is left at exit goes with the process.
std::unique_ptr<Scene>& activePtr() {
    static auto* s = new std::unique_ptr<Scene>(std::make_unique<Scene>(""));
    return *s;
}
std::unique_ptr<Scene>& persistentPtr() {
    static auto* s = new std::unique_ptr<Scene>(std::make_unique<Scene>("DontDestroyOnLoad"));
    return *s;
}

// Closing gaps shifts entries, which would make a running update pass skip some; that is why slots
// are nulled first and removed here. [A, null, B] becomes [A, B], and B's index goes from 2 to 1.
void compactList() {
    if (!Lifecycle::listDirty()) return;
    auto& l = Lifecycle::list();
    std::erase(l, nullptr);
    for (size_t i = 0; i < l.size(); ++i) Lifecycle::setListIndex(*l[i], i);
    Lifecycle::listDirty() = false;
}

void freeScene(Scene& s) {
    for (size_t i = 0; i < s.roots.size(); ++i) Lifecycle::teardown(*s.roots[i]);
    // Teardown callbacks may have created objects in this scene; tear them down too.
    s.roots.clear();
}

// Tests an object before its children and stops at the first match.
template <class F>
Object* depthFirst(Object& o, const F& match) {
    if (match(o)) return &o;
    for (size_t i = 0; i < o.childCount(); ++i)
        if (Object* r = depthFirst(*o.child(i), match)) return r;
    return nullptr;
}

template <class F>
Object* searchAll(const F& match) {
    // The active scene is searched first, so its objects win over persistent ones that match too.
    for (Scene* s : {activePtr().get(), persistentPtr().get()})
        for (size_t i = 0; i < s->roots.size(); ++i)
            if (Object* r = depthFirst(*s->roots[i], match)) return r;
    return nullptr;
}
}  // namespace

Scene& activeScene() { return *activePtr(); }
Scene& persistentScene() { return *persistentPtr(); }

void replaceActiveScene(std::unique_ptr<Scene> scene) {
    // Torn down while still active, so objects its teardown callbacks create go with it.
    if (activePtr()) freeScene(*activePtr());
    // The new scene is installed as it is; nothing here activates its objects. Compacting follows
    // the freeing steps so that it can close the slots they nulled.
    activePtr() = std::move(scene);
    CopyPool::clear();
    compactList();
}

void reportError(const Component& c, const char* what, const char* message) {
    log::write("error in " + c.typeName() + "." + what + " on " + c.object().name + ": " + message);
}

void runStarts() {
    auto& q = Lifecycle::startQueue();
    // Starts that enable further components run in the same phase; the bound stops runaway chains.
    // Batches hand their room back to the queue, so a steady frame allocates nothing here.
    static std::vector<Ref<Component>> spare;
    // A component queued by a Start lands in the emptied queue and is taken in the next round.
    // After 16 rounds the rest waits for the next call.
    for (int round = 0; round < 16 && !q.empty(); ++round) {
        std::vector<Ref<Component>> batch = std::move(spare);
        batch.clear();
        batch.swap(q);
        for (auto& ref : batch) {
            Component* c = ref.get();
            // Skips components that were freed, started through a duplicate entry, disabled or
            // destroyed since they were queued. A disabled one is not lost: started_ is still
            // false, so enabling it queues it again.
            if (!c || c->started() || !c->isActiveAndEnabled() || Lifecycle::gone(*c)) continue;
            // Marked before the call, so a component that is disabled and enabled again inside its
            // own Start is not queued for a second one.
            Lifecycle::startMark(*c);
            guard(*c, "Start", [&] { c->Start(); });
        }
        batch.clear();
        if (batch.capacity() > spare.capacity()) spare = std::move(batch);
    }
}

void runFixedUpdates() {
    auto& l = Lifecycle::list();
    // The count is fixed up front, so components added during the pass wait for the next one. The
    // list may reallocate meanwhile, which indexing tolerates.
    size_t n = l.size();
    for (size_t i = 0; i < n; ++i) {
        Component* c = l[i];
        if (c && c->started() && c->isActiveAndEnabled() && !Lifecycle::gone(*c))
            guard(*c, "FixedUpdate", [&] { c->FixedUpdate(); });
    }
}

void runUpdates() {
    auto& l = Lifecycle::list();
    size_t n = l.size();
    for (size_t i = 0; i < n; ++i) {
        // Null marks a component freed since the last compactList().
        Component* c = l[i];
        if (c && c->started() && c->isActiveAndEnabled() && !Lifecycle::gone(*c))
            guard(*c, "Update", [&] { c->Update(); });
    }
}

// Each round handles components before objects. Callbacks may destroy more, which goes to the
// emptied queues for the next round; what is left after 16 rounds stays queued for the next call.
void flushDestroyed() {
    auto& objs = Lifecycle::destroyedObjects();
    auto& comps = Lifecycle::destroyedComponents();
    static std::vector<Ref<Component>> cspare;
    static std::vector<Ref<Object>> ospare;
    for (int round = 0; round < 16 && (!objs.empty() || !comps.empty()); ++round) {
        std::vector<Ref<Component>> cbatch = std::move(cspare);
        cbatch.clear();
        cbatch.swap(comps);
        for (auto& ref : cbatch) {
            Component* c = ref.get();
            if (!c) continue;
            // Callbacks run while the component is still attached to its object; removing it first
            // would free it before OnDestroy.
            Lifecycle::teardownComponent(*c);
            Lifecycle::removeComponent(*c);
        }
        cbatch.clear();
        if (cbatch.capacity() > cspare.capacity()) cspare = std::move(cbatch);
        std::vector<Ref<Object>> obatch = std::move(ospare);
        obatch.clear();
        obatch.swap(objs);
        for (auto& ref : obatch) {
            Object* o = ref.get();
            if (!o) continue;
            // Torn down while still in the scene, so callbacks can reach the parent. Detaching
            // then takes ownership, and the object is freed unless the copy pool keeps it for
            // reuse.
            Lifecycle::teardown(*o);
            auto self = o->detach();
            if (!CopyPool::keep(self)) self.reset();
        }
        obatch.clear();
        if (obatch.capacity() > ospare.capacity()) ospare = std::move(obatch);
    }
    compactList();
}

// The queues are cleared after both scenes, because teardown callbacks may still queue destroys
// and starts.
void reset() {
    replaceActiveScene(std::make_unique<Scene>(""));
    freeScene(*persistentPtr());
    CopyPool::clear();
    Lifecycle::destroyedObjects().clear();
    Lifecycle::destroyedComponents().clear();
    Lifecycle::startQueue().clear();
    compactList();
}

Object* find(std::string_view name, bool includeInactive) {
    return searchAll([&](Object& o) {
        return o.name == name && (includeInactive || o.activeInHierarchy());
    });
}

// Inactive objects are left out. Results follow forEachObject: active scene first, parents before
// children.
std::vector<Object*> findWithTag(std::string_view tag) {
    std::vector<Object*> out;
    forEachObject([&](Object& o) {
        if (o.tag == tag && o.activeInHierarchy()) out.push_back(&o);
    });
    return out;
}

// "Canvas/bg/yes" splits into the root "Canvas" and the rest "bg/yes"; plain "Canvas" leaves an
// empty rest, for which find() returns the root itself. If the active scene's root lacks the rest,
// the persistent scene is tried.
Object* findPath(std::string_view path) {
    size_t slash = path.find('/');
    std::string_view root = path.substr(0, slash);
    std::string_view rest = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    for (Scene* s : {activePtr().get(), persistentPtr().get()})
        if (Object* r = s->findRoot(root)) {
            if (Object* hit = r->find(rest)) return hit;
        }
    return nullptr;
}

// The children are read after fn has run, so ones it adds are visited too. It must not free the
// object it is given; Object::destroy is fine, as that defers the freeing.
void forEachObject(const std::function<void(Object&)>& fn) {
    std::function<void(Object&)> walk = [&](Object& o) {
        fn(o);
        for (size_t i = 0; i < o.childCount(); ++i) walk(*o.child(i));
    };
    for (Scene* s : {activePtr().get(), persistentPtr().get()})
        for (size_t i = 0; i < s->roots.size(); ++i) walk(*s->roots[i]);
}

}  // namespace world
}  // namespace eng
