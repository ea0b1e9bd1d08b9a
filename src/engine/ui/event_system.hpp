#pragma once
// Dispatches pointer events to the topmost raycast target under the pointer: down, up, drag
// (every move while pressed), enter, exit, click (released over what was pressed). The press
// target is the first object, from the touched graphic up through its parents, that has a
// pointer handler; up, drag and click go to it wherever the pointer is.
#include "engine/core/engine.hpp"
#include "engine/core/handle.hpp"

namespace eng {
class Object;

namespace ui {

class EventSystem : public System {
public:
    void input() override;
};

// The last pressed button's object (null when the last press hit no button).
Object* selected();
void setSelected(Object* o);
// The object the primary pointer pressed, while it is held.
Object* pressed();
void resetEvents();

}  // namespace ui
}  // namespace eng
