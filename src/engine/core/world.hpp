#pragma once
// The engine's live state: the active scene, the objects that survive scene loads, and the
// per-frame component phases. Engine-internal; game code uses Object, Component and scenes::.
#include <functional>
#include <exception>
#include <memory>
#include <string_view>
#include <vector>

namespace eng {
class Object;
class Scene;
class Component;

namespace world {

Scene& activeScene();
Scene& persistentScene();
// Replaces the active scene: the old one's objects are torn down (disabled and destroyed
// callbacks) and freed; the new scene's objects must be placed by the caller afterwards.
void replaceActiveScene(std::unique_ptr<Scene> scene);

void runStarts();
void runFixedUpdates();
void runUpdates();
// End of frame: destroyed objects and components leave the hierarchy and are freed.
void flushDestroyed();
// Frees everything (tests, shutdown), running the destroyed callbacks.
void reset();

// Look-ups over the active scene, then the surviving objects; depth first, in sibling order.
Object* find(std::string_view name, bool includeInactive = false);
std::vector<Object*> findWithTag(std::string_view tag);
// "A/B/C": the root named A (active scene first), then its child path.
Object* findPath(std::string_view path);
void forEachObject(const std::function<void(Object&)>& fn);

// Runs a component callback; an escaping exception becomes one log line.
void reportError(const Component& c, const char* what, const char* message);
template <class F>
void guard(Component& c, const char* what, F&& fn) {
    try {
        fn();
    } catch (const std::exception& e) {
        reportError(c, what, e.what());
    } catch (...) {
        reportError(c, what, "unknown error");
    }
}

}  // namespace world
}  // namespace eng
