#pragma once
// Scenes by name: "Main" is the file assets/scenes/Main.json, listed in assets/build.json
// (the first entry is the scene the game opens).
#include <atomic>
#include <future>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace eng::scenes {

// Reads assets/build.json ({"scenes": [...]}); false (one log line) when it is unusable.
bool loadBuildList();
void setBuildList(std::vector<std::string> names);
const std::vector<std::string>& buildList();
bool exists(const std::string& name);

// Replaces the current scene at the start of the next frame. An unknown name logs one line
// and the game stays where it is.
void load(const std::string& name);
void reload();
const std::string& activeName();

class AsyncLoad {
public:
    // The switch waits until the scene is both read and allowed.
    bool allowSceneActivation = true;
    bool isDone() const { return done_; }
    float progress() const;
    const std::string& name() const { return name_; }

private:
    friend void activatePending();
    friend std::shared_ptr<AsyncLoad> loadAsync(const std::string& name);
    std::string name_;
    std::string file_;
    std::future<nlohmann::json> doc_;
    std::shared_ptr<std::string> error_ = std::make_shared<std::string>();  // written by the reader
    bool read_ = false;
    bool done_ = false;
    nlohmann::json parsed_;
};
// Reads the scene on a worker thread; null (one log line) for an unknown name.
std::shared_ptr<AsyncLoad> loadAsync(const std::string& name);

// The scene a background load is reading or holding back; empty when there is none. The
// renderer prepares its pictures meanwhile.
const std::string& backgroundLoad();

// Frame loop: a pending load becomes active.
void activatePending();
// Makes `name` active now (tests and start-up; the frame loop uses load()).
bool activateNow(const std::string& name);
void reset();

}  // namespace eng::scenes
