#pragma once
// Scene files and prefabs: JSON under assets/, read into objects with their components.
//
//   {"objects": [{"name": "tap", "position": [0, 96, 0], "components": [
//        {"type": "WaterControl", "steps": "Canvas/steps", "openSprite": "Sprite/tap_open"}],
//     "children": [...]}]}
//
// Object references are paths whose first part is a root object of the same file.
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace eng {

class Object;
class Scene;

struct LoadResult {
    std::vector<std::unique_ptr<Object>> roots;  // built, not yet placed in a scene
    std::vector<std::string> errors;             // "file: where: message"
};

// Builds the objects of a scene file (`{"objects": [...]}`) or of a prefab (one object).
// Errors are collected; with `logErrors` each also becomes a log line. What can be built is.
LoadResult buildFromJson(const nlohmann::json& doc, const std::string& file, bool logErrors);
// A prefab by resource name, e.g. "prefabs/star": placed under `parent` (or at the active
// scene's root), awake and enabled. Null (one log line) when it does not load.
Object* instantiatePrefab(const std::string& name, Object* parent = nullptr);
// Places built roots into a scene, all of them before any callback, then activates them in
// file order.
void placeRoots(std::vector<std::unique_ptr<Object>> roots, Scene& scene);

}  // namespace eng
