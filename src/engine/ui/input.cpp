/*
 * Keeps one process-wide pointer and key state behind free functions. Pushed events only wait in
 * the queue; the consumer takes them from queue(), calls beginFrame() first and then applies each
 * event, so the down, up and escape flags last until the next beginFrame(). Nothing here locks.
 */
#include "engine/ui/input.hpp"

namespace eng::input {
namespace {
struct State {
    Queue queue;
    bool held = false;
    bool down = false;
    bool up = false;
    int primaryId = 0;
    Vec2 position;
    bool escape = false;
    bool multiTouch = true;
};
State& st() {
    static State s;
    return s;
}
}  // namespace

void pushPointer(PointerEvent e) { st().queue.pointers.push_back(e); }
void pushKey(Key k) { st().queue.keys.push_back(k); }

bool mouseButton(int button) { return button == 0 && st().held; }
bool mouseButtonDown(int button) { return button == 0 && st().down; }
bool mouseButtonUp(int button) { return button == 0 && st().up; }
Vec2 mousePosition() { return st().position; }
bool keyDown(Key k) { return k == Key::Escape && st().escape; }
bool multiTouch() { return st().multiTouch; }
void setMultiTouch(bool on) { st().multiTouch = on; }

Queue& queue() { return st().queue; }

void beginFrame() {
    auto& s = st();
    s.down = s.up = s.escape = false;
}

// A press and release applied in the same frame leave both down and up set with held false, so a
// quick tap is still seen.
void applyPointer(const PointerEvent& e) {
    auto& s = st();
    switch (e.kind) {
        case PointerKind::Down:
            if (s.held) {
                if (e.pointerId != s.primaryId) return;  // a second finger is not the primary button
            }
            s.held = true;
            s.down = true;
            s.primaryId = e.pointerId;
            s.position = e.position;
            break;
        case PointerKind::Move:
            // With nothing held any pointer moves the position, which gives hover; during a press
            // only the primary does.
            if (!s.held || e.pointerId == s.primaryId) s.position = e.position;
            break;
        case PointerKind::Up:
            if (!s.held || e.pointerId != s.primaryId) return;
            s.held = false;
            s.up = true;
            s.position = e.position;
            break;
    }
}

void applyKey(Key k) {
    if (k == Key::Escape) st().escape = true;
}

void reset() {
    auto& s = st();
    bool mt = true;
    // Queued events are dropped along with the state.
    s = State{};
    s.multiTouch = mt;
}

}  // namespace eng::input
