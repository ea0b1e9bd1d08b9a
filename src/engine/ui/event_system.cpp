/*
 * Turns queued pointer input into handler calls on scene objects. Each frame EventSystem::input()
 * refreshes the canvas layout, drains the queues and passes each pointer event to handle(), which
 * raycasts, picks a receiving object through handlerFor() and delivers through send(). Press,
 * hover and last position are kept per pointer id between events, while the selection is shared by
 * all pointers. Layout has to come before the raycasts, and pointer events are applied before
 * keys.
 */
#include "engine/ui/event_system.hpp"

#include <map>

#include "engine/core/world.hpp"
#include "engine/ui/input.hpp"
#include "engine/ui/ui.hpp"

namespace eng::ui {
namespace {

struct PointerState {
    Ref<Object> press;  // handler object that took the down
    Ref<Object> hover;
    Vec2 pressPosition;
    Vec2 last;
    const Camera* camera = nullptr;
};

struct State {
    std::map<int, PointerState> pointers;
    Ref<Object> selected;
    int primaryFinger = -2;  // with multi-touch off: the finger that counts
};
State& st() {
    static State s;
    return s;
}

// Climbs from o itself through its parents, so a hit on a label inside a button resolves to the
// button. A null o gives null.
Object* handlerFor(Object* o, PointerEventType type) {
    for (; o; o = o->parent()) {
        for (auto& c : o->components())
            if (auto* h = dynamic_cast<PointerHandler*>(c.get()); h && c->isActiveAndEnabled() && h->handles(type))
                return o;
    }
    return nullptr;
}

void send(Object* o, PointerEventType type, const PointerData& data) {
    if (!o || !o->activeInHierarchy()) return;
    // Handlers may add or remove components: walk by index over the current list.
    for (size_t i = 0; i < o->components().size(); ++i) {
        Component* c = o->components()[i].get();
        auto* h = dynamic_cast<PointerHandler*>(c);
        if (!h || !c->isActiveAndEnabled() || !h->handles(type)) continue;
        world::guard(*c, "pointer", [&] { h->onPointer(type, data); });
        // A handler may have deactivated the object, in which case its remaining components get
        // nothing.
        if (!o->activeInHierarchy()) return;
    }
}

const Camera* cameraFor(Graphic* g) {
    if (!g) return nullptr;
    Canvas* c = g->canvas();
    if (c && c->rootCanvas().overlay()) return nullptr;
    return Camera::main();
}

void updateHover(PointerState& p, Vec2 pos, const PointerData& data) {
    Graphic* hit = raycast(pos);
    Object* now = hit ? handlerFor(&hit->object(), PointerEventType::Enter) : nullptr;
    Object* before = p.hover.get();
    // Compares handler objects, not graphics: moving between two children of the same handler
    // sends neither Exit nor Enter.
    if (now == before) return;
    if (before) send(before, PointerEventType::Exit, data);
    p.hover = Ref<Object>(now);
    if (now) send(now, PointerEventType::Enter, data);
}

void handle(const input::PointerEvent& e) {
    auto& s = st();
    // Negative ids skip this filter. With finger 0 held, a Down from finger 1 returns before
    // applyPointer, so input state never sees it. After finger 0 lifts, finger 1 stays ignored
    // until it sends a new Down.
    if (!input::multiTouch() && e.pointerId >= 0) {
        if (e.kind == input::PointerKind::Down) {
            if (s.primaryFinger >= 0 && s.primaryFinger != e.pointerId) return;
            s.primaryFinger = e.pointerId;
        } else if (e.pointerId != s.primaryFinger) {
            return;
        }
        if (e.kind == input::PointerKind::Up) s.primaryFinger = -2;
    }
    input::applyPointer(e);
    PointerState& p = s.pointers[e.pointerId];
    PointerData data;
    data.position = e.position;
    data.delta = e.position - p.last;
    data.pointerId = e.pointerId;
    // Position and camera stored at the Down, so Drag, Up and Click report those of the press even
    // over another canvas.
    data.pressPosition = p.pressPosition;
    data.camera = p.camera;
    switch (e.kind) {
        case input::PointerKind::Down: {
            Graphic* hit = raycast(e.position);
            p.pressPosition = e.position;
            p.camera = cameraFor(hit);
            data.pressPosition = e.position;
            data.camera = p.camera;
            // p.last may be where the previous touch ended: lifted at (300, 40) and pressed at
            // (10, 10) would otherwise report (-290, -30).
            data.delta = {0, 0};
            updateHover(p, e.position, data);
            Object* target = hit ? handlerFor(&hit->object(), PointerEventType::Down) : nullptr;
            // An object that handles only Click still has to own the press, or the Up branch could
            // not match it.
            if (!target && hit) target = handlerFor(&hit->object(), PointerEventType::Click);
            p.press = Ref<Object>(target);
            // Pressing empty space or an object without a Button clears the selection.
            s.selected = Ref<Object>(target && target->getComponent<Button>() ? target : nullptr);
            if (target) send(target, PointerEventType::Down, data);
            break;
        }
        case input::PointerKind::Move:
            if (e.position == p.last) break;
            // Drag follows the pressed object even after the pointer has left it.
            if (Object* pressedObj = p.press.get()) send(pressedObj, PointerEventType::Drag, data);
            updateHover(p, e.position, data);
            break;
        case input::PointerKind::Up: {
            Object* pressedObj = p.press.get();
            // Cleared before sending, so pressed() no longer reports this pointer inside Up and
            // Click handlers.
            p.press = Ref<Object>();
            if (pressedObj) {
                send(pressedObj, PointerEventType::Up, data);
                Graphic* hit = raycast(e.position);
                Object* over = hit ? handlerFor(&hit->object(), PointerEventType::Click) : nullptr;
                if (over == pressedObj) send(pressedObj, PointerEventType::Click, data);
            } else {
                // Hit filters that watch the pointer (locked items) see every release over them.
                raycast(e.position);
            }
            // A lifted finger hovers nothing; the mouse still does.
            if (e.pointerId >= 0) {
                if (Object* h = p.hover.get()) send(h, PointerEventType::Exit, data);
                p.hover = Ref<Object>();
            }
            break;
        }
    }
    p.last = e.position;
}

}  // namespace

void EventSystem::input() {
    input::beginFrame();
    layoutCanvases();
    auto& q = input::queue();
    // Handlers may push events (a script, tests): take the ones queued now.
    std::vector<input::PointerEvent> pointers;
    pointers.swap(q.pointers);
    std::vector<input::Key> keys;
    keys.swap(q.keys);
    for (auto& e : pointers) handle(e);
    for (auto k : keys) input::applyKey(k);
    // Keep the buffers' capacity for the next frame.
    pointers.clear();
    // Swapped back only when no handler pushed events meanwhile; otherwise the new ones stay
    // queued for the next call.
    if (q.pointers.empty()) q.pointers.swap(pointers);
    keys.clear();
    if (q.keys.empty()) q.keys.swap(keys);
}

Object* selected() { return st().selected.get(); }
void setSelected(Object* o) { st().selected = Ref<Object>(o); }
// With several pointers down, the lowest id with a live pressed object wins, as the map is
// ordered.
Object* pressed() {
    auto& s = st();
    for (auto& [id, p] : s.pointers)
        if (Object* o = p.press.get()) return o;
    return nullptr;
}

// Drops press, hover and selection without sending Up or Exit.
void resetEvents() {
    st() = State{};
    input::reset();
}

}  // namespace eng::ui
