#pragma once
// The host activity: what the game's platform bridge calls by method name (ads, analytics,
// exit), and the one message it sends back. Three implementations: the Android activity (through
// JNI, later), the desktop host (ads off or a child-safe simulation) and a scripted host for tests.
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "engine/core/engine.hpp"

namespace eng::host {

using Value = std::variant<std::monostate, int, bool, std::string>;
std::string toText(const Value& v);

class Activity {
public:
    virtual ~Activity() = default;
    // Calls a host method by name; unknown methods return an empty value.
    virtual Value call(const std::string& method, const std::vector<Value>& args) = 0;
    // Each frame's input phase, before the game sees the input: a host page that shows over the
    // game takes the back key itself, as the activity's own pages do on a phone.
    virtual void input() {}
};

// The process's host activity (null: none could be obtained).
Activity* current();
void setCurrent(std::shared_ptr<Activity> activity);

// Calls the current host and writes the trace line "host METHOD ARGS".
Value call(const std::string& method, const std::vector<Value>& args = {});

// A message from the host to a game object (by object name), delivered on the main thread in
// the frame loop's input phase, like the Android activity's messages.
void sendMessage(const std::string& objectName, const std::string& method, const std::string& arg);
void deliverMessages();

// Delivers queued host messages each frame; add it with engine::addSystem.
class MessagePump : public System {
public:
    void input() override {
        if (Activity* a = current()) a->input();
        deliverMessages();
    }
};

// Records every call and answers as a test sets it.
class ScriptedHost : public Activity {
public:
    struct Call {
        std::string method;
        std::vector<Value> args;
    };
    Value call(const std::string& method, const std::vector<Value>& args) override;
    void answer(const std::string& method, Value v) { answers_[method] = std::move(v); }
    void onCall(const std::string& method, std::function<void(const std::vector<Value>&)> fn) {
        hooks_[method] = std::move(fn);
    }
    const std::vector<Call>& calls() const { return calls_; }
    size_t count(const std::string& method) const;
    void clear() { calls_.clear(); }

private:
    std::vector<Call> calls_;
    std::map<std::string, Value> answers_;
    std::map<std::string, std::function<void(const std::vector<Value>&)>> hooks_;
};

void reset();

}  // namespace eng::host
