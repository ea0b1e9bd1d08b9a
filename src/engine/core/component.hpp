#pragma once
// Components: behaviour attached to objects. The engine calls the lifecycle methods in the order
// documented in docs/architecture.md; game code overrides the ones it needs.
#include <cstddef>
#include <new>
#include <string>
#include <string_view>

#include "engine/core/handle.hpp"
#include "engine/core/recycle.hpp"
#include "engine/core/value.hpp"
#include "engine/time/routine.hpp"

namespace eng {

class Object;
class Transform;
struct TypeInfo;

class Component : public Handled {
public:
    Component() = default;
    ~Component() override;

    // Components come and go with what the game spawns: their memory is kept for the next one.
    static void* operator new(std::size_t n) { return recycle::take(n); }
    static void operator delete(void* p, std::size_t n) noexcept { recycle::give(p, n); }
    static void* operator new(std::size_t n, std::align_val_t a) { return ::operator new(n, a); }
    static void operator delete(void* p, std::size_t, std::align_val_t a) noexcept {
        ::operator delete(p, a);  // the unsized form: not every compiler declares the sized one
    }

    Object& object() const { return *object_; }
    Transform& transform() const;
    const TypeInfo& type() const { return *type_; }
    const std::string& typeName() const;

    bool enabled() const { return enabled_; }
    void setEnabled(bool on);
    bool isActiveAndEnabled() const;

    // Lifecycle. Awake: the first time the object is active in the hierarchy (even if this
    // component is disabled). OnEnable/OnDisable: whenever enabled-and-active changes. Start:
    // once, before the first Update, in the frame loop's start phase.
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void Update() {}
    virtual void FixedUpdate() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    // Trigger contacts, reported with the other collider's object.
    virtual void OnTriggerEnter(Object& /*other*/) {}
    virtual void OnTriggerStay(Object& /*other*/) {}
    virtual void OnTriggerExit(Object& /*other*/) {}

    // Timed routines by name. Starting a name that runs starts a second instance; stopping a
    // name stops every instance. Routines end when the component is destroyed or its object
    // is deactivated (disabling only the component leaves them running).
    void startRoutine(std::string name, Routine routine);
    void stopRoutine(std::string_view name);
    void stopAllRoutines();
    bool isRoutineRunning(std::string_view name) const;

    // Delayed calls of a registered operation by name. They keep running while the object is
    // inactive and end when the component is destroyed.
    void invoke(std::string op, double delay);
    void invokeRepeating(std::string op, double delay, double rate);
    void cancelInvoke(std::string_view op);
    void cancelInvoke();
    bool isInvoking(std::string_view op) const;
    bool isInvoking() const;

    // Calls a registered operation by name; false (and one log line) when there is none.
    bool callOp(std::string_view op, const Value& arg = {});
    bool hasOp(std::string_view op) const;

    bool isDestroyed() const;  // destruction requested; it happens at the end of the frame
    bool awoken() const { return awoken_; }
    bool started() const { return started_; }

private:
    friend class Object;
    friend struct Lifecycle;
    Object* object_ = nullptr;
    const TypeInfo* type_ = nullptr;
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool enabledCalled_ = false;  // OnEnable ran without a matching OnDisable
    bool destroyPending_ = false;
    size_t listIndex_ = 0;
};

}  // namespace eng
