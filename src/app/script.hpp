#pragma once
// Pointer and key scripts (--script FILE), one event a line:
//   T down WHERE | T move WHERE | T up WHERE | T key escape
// T is game time in seconds. WHERE is "X Y" in reference-canvas units (1280 × 720, origin
// bottom-left, mapped to the actual screen) or "@NAME" (screen centre of the first active object
// of that name, depth first) or "@A/B/C" (a path from a scene root), optionally followed by an
// offset "+DX,DY" or "-DX,-DY" in reference units. Blank lines and lines starting with # are
// ignored.
#include <istream>
#include <string>
#include <vector>

#include "engine/core/engine.hpp"
#include "engine/core/math.hpp"

namespace app {

struct ScriptEvent {
    enum class Kind { Down, Move, Up, Key };
    double time = 0;
    int line = 0;
    Kind kind = Kind::Down;
    bool byName = false;
    std::string name;  // object name or path
    eng::Vec2 point;   // reference units, or the offset when byName
};

// False with "line N: why" in `error` on the first bad line.
bool parseScript(std::istream& in, std::vector<ScriptEvent>& out, std::string& error);

// Feeds the events to the input queue in the frame whose time reaches theirs (before the event
// system runs). A name that matches nothing when its event fires stops the run.
class ScriptPlayer : public eng::System {
public:
    explicit ScriptPlayer(std::vector<ScriptEvent> events) : events_(std::move(events)) {}
    void input() override;
    bool failed() const { return !error_.empty(); }
    const std::string& error() const { return error_; }
    bool finished() const { return next_ >= events_.size(); }

private:
    std::vector<ScriptEvent> events_;
    size_t next_ = 0;
    std::string error_;
};

// Reference units (1280 × 720, bottom-left) to screen pixels.
eng::Vec2 referenceToScreen(eng::Vec2 p);

}  // namespace app
