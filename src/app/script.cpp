/*
 * Turns a text script into a time-ordered list of events and plays it into the engine's input
 * queue. parseScript reads the stream line by line and stops at the first line it can't accept;
 * the player then walks the finished list with a single cursor, so it relies on the parser having
 * refused times that go back. Positions stay in 1280 × 720 units until an event fires, and names
 * are looked up only then, so both follow the screen and the scene as they are at that moment.
 */
#include "app/script.hpp"

#include <cmath>
#include <cstdlib>
#include <cctype>
#include <sstream>

#include "engine/core/engine.hpp"
#include "engine/core/object.hpp"
#include "engine/core/world.hpp"
#include "engine/time/clock.hpp"
#include "engine/ui/input.hpp"
#include "engine/ui/screen.hpp"
#include "engine/ui/ui.hpp"

namespace app {
namespace {

// "nan" and "inf" are numbers to strtod; a NaN time would never come and a NaN point is nowhere.
bool number(const std::string& s, double& out) {
    if (s.empty()) return false;
    char* end = nullptr;
    out = std::strtod(s.c_str(), &end);
    // The whole word has to be consumed, so "1.5s" fails on the "s"; a value too large for a
    // double becomes infinite and fails the last test.
    return end && *end == '\0' && std::isfinite(out);
}

// "@potato_0+30,-5": the name and an offset at its end. The offset's x starts at the sign
// just before its digits; anything else with a comma is a bad offset.
bool splitOffset(const std::string& where, std::string& name, eng::Vec2& offset) {
    size_t comma = where.rfind(',');
    if (comma == std::string::npos) {
        name = where;
        offset = {0, 0};
        return true;
    }
    size_t p = comma;
    while (p > 0 && (std::isdigit(static_cast<unsigned char>(where[p - 1])) || where[p - 1] == '.')) --p;
    // In "potato_0+30,-5" the comma is at 11 and the walk back stops at p = 9, just after the "+",
    // which leaves the name "potato_0" and dx 30. p == comma means no digits before the comma, and
    // p < 2 leaves no room for both a name and a sign.
    if (p == comma || p < 2 || (where[p - 1] != '+' && where[p - 1] != '-')) return false;
    --p;
    double dx = 0, dy = 0;
    if (!number(where.substr(p, comma - p), dx) || !number(where.substr(comma + 1), dy)) return false;
    name = where.substr(0, p);
    offset = {static_cast<float>(dx), static_cast<float>(dy)};
    return true;
}

}  // namespace

bool parseScript(std::istream& in, std::vector<ScriptEvent>& out, std::string& error) {
    std::string text;
    int lineNo = 0;
    double lastTime = 0;
    while (std::getline(in, text)) {
        ++lineNo;
        size_t first = text.find_first_not_of(" \t\r");
        if (first == std::string::npos || text[first] == '#') continue;
        std::istringstream words(text);
        std::vector<std::string> w;
        for (std::string s; words >> s;) w.push_back(s);
        auto fail = [&](const std::string& why) {
            error = "line " + std::to_string(lineNo) + ": " + why + ": " + text;
            return false;
        };
        ScriptEvent e;
        e.line = lineNo;
        if (w.size() < 2 || !number(w[0], e.time) || e.time < 0) return fail("expected a time in seconds first");
        // Equal times are allowed and fire in file order; the small slack forgives rounding.
        if (e.time + 1e-9 < lastTime) return fail("times must not go back");
        lastTime = e.time;
        const std::string& verb = w[1];
        if (verb == "key") {
            if (w.size() != 3 || w[2] != "escape") return fail("the only key is escape");
            e.kind = ScriptEvent::Kind::Key;
            out.push_back(e);
            continue;
        }
        if (verb == "down") e.kind = ScriptEvent::Kind::Down;
        else if (verb == "move") e.kind = ScriptEvent::Kind::Move;
        else if (verb == "up") e.kind = ScriptEvent::Kind::Up;
        else return fail("expected down, move, up or key");
        if (w.size() == 3 && w[2].size() > 1 && w[2][0] == '@') {
            e.byName = true;
            if (!splitOffset(w[2].substr(1), e.name, e.point)) return fail("bad object name or offset");
        } else if (w.size() == 4) {
            double x = 0, y = 0;
            if (!number(w[2], x) || !number(w[3], y)) return fail("expected X Y or @NAME");
            e.point = {static_cast<float>(x), static_cast<float>(y)};
        } else {
            return fail("expected X Y or @NAME");
        }
        out.push_back(e);
    }
    return true;
}

eng::Vec2 referenceToScreen(eng::Vec2 p) {
    return {p.x * eng::screen::width() / 1280.0f, p.y * eng::screen::height() / 720.0f};
}

void ScriptPlayer::input() {
    double now = eng::Time::time();
    // Everything due by now fires in this frame, so a down and an up that fall between two frames
    // both arrive, in order.
    while (next_ < events_.size() && events_[next_].time <= now + eng::Time::epsilon && !failed()) {
        const ScriptEvent& e = events_[next_++];
        if (e.kind == ScriptEvent::Kind::Key) {
            eng::input::pushKey(eng::input::Key::Escape);
            continue;
        }
        eng::Vec2 pos;
        if (e.byName) {
            eng::Object* o = e.name.find('/') != std::string::npos ? eng::world::findPath(e.name)
                                                                  : eng::world::find(e.name);
            if (!o) {
                error_ = "line " + std::to_string(e.line) + ": no active object \"" + e.name + "\"";
                eng::engine::requestQuit();
                return;
            }
            // The mapping only scales, with no shift, so it suits an offset as well as a point: on
            // a 1920 × 1080 screen (30, -5) becomes (45, -7.5).
            eng::Vec2 off = referenceToScreen(e.point);
            pos = eng::ui::screenCentre(*o) + off;
        } else {
            pos = referenceToScreen(e.point);
        }
        using K = eng::input::PointerKind;
        K kind = e.kind == ScriptEvent::Kind::Down ? K::Down : e.kind == ScriptEvent::Kind::Move ? K::Move : K::Up;
        eng::input::pushPointer({kind, -1, pos});
    }
}

}  // namespace app
