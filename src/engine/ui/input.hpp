#pragma once
// Pointer and key input. The platform (window or script) pushes events; the event system
// consumes them in the frame loop's input phase, updating the state game code reads.
// Screen positions are pixels with (0, 0) at the bottom-left, y up.
#include <cstdint>
#include <vector>

#include "engine/core/math.hpp"

namespace eng::input {

enum class PointerKind : uint8_t { Down, Move, Up };
// The mouse is pointer -1; fingers are 0, 1, ...
struct PointerEvent {
    PointerKind kind;
    int pointerId;
    Vec2 position;
};
enum class Key : uint8_t { Escape };

void pushPointer(PointerEvent e);
void pushKey(Key k);

// Read by game code.
bool mouseButton(int button);      // the primary button (mouse left or the first finger) held
bool mouseButtonDown(int button);  // went down during this frame's input phase
bool mouseButtonUp(int button);
Vec2 mousePosition();
bool keyDown(Key k);  // went down this frame (Escape: also the Android back key)
bool multiTouch();
// Off: only the first finger counts; fingers that touch while it is down are ignored.
void setMultiTouch(bool on);

// The event system.
struct Queue {
    std::vector<PointerEvent> pointers;
    std::vector<Key> keys;
};
Queue& queue();
void beginFrame();  // clears the per-frame flags
void applyPointer(const PointerEvent& e);  // updates the held state and position
void applyKey(Key k);
void reset();

}  // namespace eng::input
