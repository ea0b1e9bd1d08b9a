/*
 * Passes calls from the game to the current host activity and carries messages back. A call goes
 * straight through and returns its answer, while a message waits in a queue until
 * deliverMessages() hands it to a living object of that name. The activity and the queue share one
 * process-wide state, which reset() empties.
 */
#include "engine/host/host.hpp"

#include "engine/core/log.hpp"
#include "engine/core/object.hpp"
#include "engine/core/world.hpp"

namespace eng::host {
namespace {
struct Message {
    std::string object, method, arg;
};
struct State {
    std::shared_ptr<Activity> activity;
    std::deque<Message> messages;
};
State& st() {
    static State s;
    return s;
}

// In the frame a scene reloads, a singleton's new copy is still there, destroying itself: the
// message is for the one that lives on.
Object* living(const std::string& name) {
    Object* found = nullptr;
    world::forEachObject([&](Object& o) {
        // The walk cannot be stopped early, so the check on found keeps the first match.
        if (!found && o.name == name && !o.isDestroyed()) found = &o;
    });
    return found;
}
}  // namespace

std::string toText(const Value& v) {
    if (auto* i = std::get_if<int>(&v)) return std::to_string(*i);
    if (auto* b = std::get_if<bool>(&v)) return *b ? "true" : "false";
    if (auto* s = std::get_if<std::string>(&v)) return *s;
    return "";
}

Activity* current() { return st().activity.get(); }
void setCurrent(std::shared_ptr<Activity> activity) { st().activity = std::move(activity); }

Value call(const std::string& method, const std::vector<Value>& args) {
    // The trace is written before the host is looked up, so a call is recorded even with no host
    // set; for example, "setBannerBottom true".
    std::string line = method;
    for (auto& a : args) line += " " + toText(a);
    trace::event("host", line);
    Activity* a = current();
    if (!a) return {};
    return a->call(method, args);
}

void sendMessage(const std::string& objectName, const std::string& method, const std::string& arg) {
    st().messages.push_back({objectName, method, arg});
}

void deliverMessages() {
    auto& q = st().messages;
    // Only what is queued now; a handler's own messages wait for the next frame.
    size_t n = q.size();
    // The queue can become shorter than n if a handler calls reset(), hence the second check.
    for (size_t i = 0; i < n && !q.empty(); ++i) {
        // Moved out and popped before the handler runs, since the handler may add to or clear the
        // queue.
        Message m = std::move(q.front());
        q.pop_front();
        Object* o = living(m.object);
        if (!o) {
            log::write("host message " + m.method + " for missing object " + m.object);
            continue;
        }
        o->sendMessage(m.method, m.arg);
    }
}

Value ScriptedHost::call(const std::string& method, const std::vector<Value>& args) {
    calls_.push_back({method, args});
    // The hook runs before the answer is looked up, so a hook can set the answer this very call
    // returns.
    if (auto it = hooks_.find(method); it != hooks_.end()) it->second(args);
    if (auto it = answers_.find(method); it != answers_.end()) return it->second;
    return {};
}

size_t ScriptedHost::count(const std::string& method) const {
    size_t n = 0;
    for (auto& c : calls_)
        if (c.method == method) ++n;
    return n;
}

void reset() {
    st().activity.reset();
    st().messages.clear();
}

}  // namespace eng::host
