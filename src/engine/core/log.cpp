/*
 * Turns each message into one line and hands it to stderr, the registered sinks and, while tracing
 * is on, the trace output. The log and trace namespaces keep separate state, sinks and ids, and
 * only the log state is guarded by a mutex. Capture builds on addSink and the quiet flag to record
 * lines for as long as it lives.
 */
#include "engine/core/log.hpp"

#include <cstdio>
#include <map>
#include <mutex>

namespace eng::log {
namespace {
struct State {
    std::mutex mutex;
    std::map<int, Sink> sinks;
    int nextId = 1;
    bool quiet = false;
};
State& state() {
    static State s;
    return s;
}
}  // namespace

void write(std::string_view message) {
    std::string line(message);
    for (char& c : line)
        if (c == '\n' || c == '\r') c = ' ';
    // Copied under the lock but called after it is released: the mutex is not recursive, so a sink
    // that logs or removes itself would otherwise deadlock.
    std::vector<Sink> sinks;
    {
        auto& s = state();
        std::lock_guard lock(s.mutex);
        if (!s.quiet) std::fprintf(stderr, "%s\n", line.c_str());
        for (auto& [id, sink] : s.sinks) sinks.push_back(sink);
    }
    for (auto& sink : sinks) sink(line);
    // Log lines reach the trace sinks only while tracing is on, unlike events raised directly
    // through trace::event.
    if (trace::enabled()) trace::event("log", line);
}

int addSink(Sink sink) {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    // Ids count up from 1 and are not reused; the map is ordered by id, so sinks run in order of
    // registration.
    int id = s.nextId++;
    s.sinks[id] = std::move(sink);
    return id;
}

void removeSink(int id) {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    s.sinks.erase(id);
}

void setQuiet(bool quiet) {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    s.quiet = quiet;
}

Capture::Capture(bool quiet) {
    {
        auto& s = state();
        std::lock_guard lock(s.mutex);
        wasQuiet_ = s.quiet;
        // Passing false leaves an already quiet log quiet. The lock must end before addSink, which
        // takes it again.
        if (quiet) s.quiet = true;
    }
    id_ = addSink([this](const std::string& line) { lines_.push_back(line); });
}

// Nested captures must end in reverse order, as each puts back the flag it found.
Capture::~Capture() {
    removeSink(id_);
    setQuiet(wasQuiet_);
}

bool Capture::contains(std::string_view fragment) const { return count(fragment) > 0; }

// Counts matching lines, not occurrences: "a a" adds 1 for the fragment "a". An empty fragment
// matches every line.
size_t Capture::count(std::string_view fragment) const {
    size_t n = 0;
    for (auto& l : lines_)
        if (l.find(fragment) != std::string::npos) ++n;
    return n;
}

}  // namespace eng::log

namespace eng::trace {
namespace {
struct State {
    bool on = false;
    double (*clock)() = nullptr;
    std::map<int, Sink> sinks;
    int nextId = 1;
};
State& state() {
    static State s;
    return s;
}
}  // namespace

void enable(bool on) { state().on = on; }
bool enabled() { return state().on; }
void setClock(double (*now)()) { state().clock = now; }

void event(std::string_view kind, std::string_view text) {
    auto& s = state();
    // Without a clock the time is 0.0. Printing depends on the switch, the sinks below do not.
    double t = s.clock ? s.clock() : 0.0;
    if (s.on) {
        std::printf("%.3f %.*s %.*s\n", t, static_cast<int>(kind.size()), kind.data(),
                    static_cast<int>(text.size()), text.data());
        std::fflush(stdout);
    }
    if (s.sinks.empty()) return;
    std::string k(kind), x(text);
    for (auto& [id, sink] : s.sinks) sink(t, k, x);
}

int addSink(Sink sink) {
    auto& s = state();
    int id = s.nextId++;
    s.sinks[id] = std::move(sink);
    return id;
}

void removeSink(int id) { state().sinks.erase(id); }

}  // namespace eng::trace
