#pragma once
// One line per message. Lines go to stderr; a test can capture them instead, and the
// --trace run mirrors them to stdout as "T log MESSAGE".
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace eng::log {

// Writes one line. Embedded newlines are replaced so a message stays one line.
void write(std::string_view message);

// Receives every line (after the stderr write unless quiet). Returns an id for removal.
using Sink = std::function<void(const std::string&)>;
int addSink(Sink sink);
void removeSink(int id);
// When set, lines are not written to stderr (tests keep their output clean).
void setQuiet(bool quiet);

// Records lines while alive; restores the previous quiet state on destruction.
class Capture {
public:
    explicit Capture(bool quiet = true);
    ~Capture();
    Capture(const Capture&) = delete;
    Capture& operator=(const Capture&) = delete;
    const std::vector<std::string>& lines() const { return lines_; }
    bool contains(std::string_view fragment) const;
    size_t count(std::string_view fragment) const;
    void clear() { lines_.clear(); }

private:
    std::vector<std::string> lines_;
    int id_;
    bool wasQuiet_;
};

}  // namespace eng::log

namespace eng::trace {
// Engine events for --trace: "T KIND TEXT" lines on stdout, T in game seconds.
void enable(bool on);
bool enabled();
// Provides the game time printed at the start of each line.
void setClock(double (*now)());
void event(std::string_view kind, std::string_view text);
// Tests observe trace lines (without the time) through sinks, whether or not enabled.
using Sink = std::function<void(double time, const std::string& kind, const std::string& text)>;
int addSink(Sink sink);
void removeSink(int id);
}  // namespace eng::trace
