/*
 * Switches the game from one scene to another by name. Requests are recorded in one shared state,
 * and activatePending carries them out from the frame loop, so the running scene stays until then.
 * A direct request takes precedence over a background one. Both end in activate, which swaps in an
 * empty scene and fills it from the parsed document; a document that does not parse leaves the
 * current scene in place.
 */
#include "engine/core/scenes.hpp"

#include <algorithm>
#include <fstream>
#include <sstream>

#include "engine/core/log.hpp"
#include "engine/core/object.hpp"
#include "engine/core/scene_loader.hpp"
#include "engine/core/world.hpp"
#include "engine/resources/json_read.hpp"
#include "engine/resources/resources.hpp"

namespace eng::scenes {
namespace {
struct State {
    std::vector<std::string> buildList;
    std::string activeName;
    std::string pending;  // a plain load waiting for the next frame
    std::shared_ptr<AsyncLoad> async;
};
State& st() {
    static State s;
    return s;
}

std::string resourceName(const std::string& name) { return "scenes/" + name; }

// An empty build list sets no limit, so the scene file alone decides; otherwise the name must be
// listed and the file must exist.
bool known(const std::string& name) {
    auto& list = st().buildList;
    bool listed = list.empty() || std::find(list.begin(), list.end(), name) != list.end();
    return listed && res::find(resourceName(name), {".json"}).has_value();
}

void activate(const std::string& name, const nlohmann::json& doc) {
    world::replaceActiveScene(std::make_unique<Scene>(name));
    // Set before placeRoots, so component code that runs on activation already sees the new name.
    st().activeName = name;
    LoadResult r = buildFromJson(doc, "scenes/" + name + ".json", true);
    trace::event("scene", name);
    placeRoots(std::move(r.roots), world::activeScene());
}
}  // namespace

bool loadBuildList() {
    auto doc = res::json("build");
    if (!doc || !doc->is_object() || !doc->contains("scenes") || !(*doc)["scenes"].is_array()) {
        log::write("build.json: expected {\"scenes\": [names]}");
        return false;
    }
    std::vector<std::string> names;
    for (auto& n : (*doc)["scenes"])
        if (n.is_string()) names.push_back(n.get<std::string>());
    st().buildList = std::move(names);
    return !st().buildList.empty();
}

void setBuildList(std::vector<std::string> names) { st().buildList = std::move(names); }
const std::vector<std::string>& buildList() { return st().buildList; }
bool exists(const std::string& name) { return known(name); }

void load(const std::string& name) {
    if (!known(name)) {
        log::write("scene not found: " + name);
        return;
    }
    st().pending = name;
}

void reload() {
    if (!st().activeName.empty()) load(st().activeName);
}

const std::string& activeName() { return st().activeName; }

// Stays at 0.9 while a finished read waits for permission. A file that fails to parse also ends at
// 1, so being done does not prove that the scene was switched.
float AsyncLoad::progress() const {
    if (done_) return 1.0f;
    return read_ ? 0.9f : 0.0f;
}

std::shared_ptr<AsyncLoad> loadAsync(const std::string& name) {
    if (!known(name)) {
        log::write("scene not found: " + name);
        return nullptr;
    }
    auto op = std::make_shared<AsyncLoad>();
    op->name_ = name;
    auto file = res::find(resourceName(name), {".json"});
    op->file_ = file->string();
    std::string path = op->file_;
#ifdef __EMSCRIPTEN__
    // No threads in the page: the read runs on the next frame's check, as a quick worker's would.
    constexpr auto policy = std::launch::deferred;
#else
    constexpr auto policy = std::launch::async;
#endif
    // The reader holds the path and a share of error_, not op, so it does not depend on the
    // handle. A discarded value marks a parse failure, and the message travels in error_.
    op->doc_ = std::async(policy, [path, error = op->error_]() -> nlohmann::json {
        std::ifstream in(path, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        auto doc = readJson(ss.str(), *error);
        return doc ? std::move(*doc) : nlohmann::json(nlohmann::json::value_t::discarded);
    });
    st().async = op;
    return op;
}

const std::string& backgroundLoad() {
    static const std::string none;
    return st().async ? st().async->name() : none;
}

void activatePending() {
    auto& s = st();
    if (!s.pending.empty()) {
        std::string name = std::move(s.pending);
        // The slot is emptied before the switch, so a load requested by the new scene's starting
        // code survives to the next call.
        s.pending.clear();
        s.async.reset();  // a direct load supersedes a background one
        activateNow(name);
        return;
    }
    if (auto op = s.async) {
        // Once the switch is allowed it happens in this frame: finish the read if the worker
        // has not (a file read; exact-stepped runs go faster than the clock and must not race it).
        bool ready = op->doc_.valid() && (op->allowSceneActivation ||
                                          op->doc_.wait_for(std::chrono::seconds(0)) != std::future_status::timeout);
        // Once get() has taken the result, valid() is false and the polling ends. A deferred read
        // reports deferred rather than timeout, so it counts as ready and runs inside get().
        if (!op->read_ && ready) {
            op->parsed_ = op->doc_.get();
            op->read_ = true;
        }
        if (op->read_ && op->allowSceneActivation) {
            // Cleared before activate so that a loadAsync made by the new scene is kept; the local
            // op keeps this load alive meanwhile.
            s.async.reset();
            if (op->parsed_.is_discarded()) {
                log::write("scene " + op->name_ + ": " + op->file_ + " is not valid JSON (" +
                           *op->error_ + ")");
                op->done_ = true;
                return;
            }
            activate(op->name_, op->parsed_);
            op->done_ = true;
        }
    }
}

// True means the file parsed, not that its objects were built without errors. Calling this
// directly does not cancel a waiting load().
bool activateNow(const std::string& name) {
    if (!known(name)) {
        log::write("scene not found: " + name);
        return false;
    }
    auto file = res::find(resourceName(name), {".json"});
    std::ifstream in(*file, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    std::string error;
    auto doc = readJson(ss.str(), error);
    if (!doc) {
        log::write("scene " + name + ": " + file->string() + " is not valid JSON (" + error + ")");
        return false;
    }
    activate(name, *doc);
    return true;
}

// The build list and the scene in the world are kept. If this drops the last handle to a read
// still running on a worker, it waits for that read to finish.
void reset() {
    auto& s = st();
    s.pending.clear();
    s.async.reset();
    s.activeName.clear();
}

}  // namespace eng::scenes
