// Loads every scene and prefab under the assets folders and fails, with file and path, on any
// unknown component type, field, operation, reference or missing resource, and on sprites the
// renderer cannot draw.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "cooking/hotdog/bun_control.hpp"
#include "engine/core/log.hpp"
#include "engine/core/object.hpp"
#include "engine/core/scene_loader.hpp"
#include "diffgame/lvl_data.hpp"
#include "engine/resources/json_read.hpp"
#include "engine/resources/resources.hpp"

namespace fs = std::filesystem;

namespace {

// Returns exit code 2 so that main can print and leave in one statement; 1 is kept for problems
// found in the assets.
int usage() {
    std::fprintf(stderr, "usage: scene-check --assets DIR [--generated DIR]\n");
    return 2;
}

// Always uses forward slashes, so messages and the sprite names built from these paths are the
// same on every platform.
std::string relName(const fs::path& p, const fs::path& root) {
    return fs::relative(p, root).generic_string();
}

// Climbs to the root first and adds names on the way back: c under b under a gives "a/b/c".
std::string pathOf(const eng::Object& o) {
    return o.parent() ? pathOf(*o.parent()) + "/" + o.name : o.name;
}

// A bun is finished by its 15th cut, so its cutting line needs at least that many dashes.
constexpr size_t kBunCuts = 15;

// Looks at this object and then at everything below it, so calling it on a root covers the whole
// tree.
void checkBuns(const eng::Object& o, const std::string& file, std::vector<std::string>& problems) {
    if (auto* bun = o.getComponent<game::hotdog::BunControl>()) {
        const eng::Object* line = bun->blackLine.get();
        // An unset line counts as zero dashes and is reported like a short one. 14 dashes fail and
        // 15 pass.
        size_t dashes = line ? line->childCount() : 0;
        if (dashes < kBunCuts)
            problems.push_back(file + ": " + pathOf(o) + ": BunControl.blackLine has " + std::to_string(dashes) +
                               " dashes; a bun needs at least " + std::to_string(kBunCuts) + " to be sliced");
    }
    for (size_t i = 0; i < o.childCount(); ++i) checkBuns(*o.child(i), file, problems);
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<fs::path> roots;
    for (int i = 1; i < argc; ++i) {
        if ((!std::strcmp(argv[i], "--assets") || !std::strcmp(argv[i], "--generated")) &&
            i + 1 < argc)
            roots.emplace_back(argv[++i]);
        else
            return usage();
    }
    if (roots.empty()) return usage();
    // Both options fill one list in command line order. Sprites are looked for in every root, but
    // scenes, prefabs and Ads documents only in the first, so the assets folder should be named
    // first.
    eng::res::setRoots(roots);
    eng::log::setQuiet(true);
    std::vector<std::string> problems;
    // Set up before any loading, so that what the loaders and checks below log can be added to the
    // problems at the end.
    eng::log::Capture logs(true);

    const fs::path& assets = roots.front();
    std::set<std::string> sceneNames;
    int files = 0;
    for (const auto& dir : {assets / "scenes", assets / "prefabs", assets / "Ads"}) {
        // A folder that isn't there is skipped, not reported.
        if (!fs::exists(dir)) continue;
        std::vector<fs::path> found;
        for (auto& e : fs::recursive_directory_iterator(dir))
            if (e.is_regular_file() && e.path().extension() == ".json") found.push_back(e.path());
        // Directory order is unspecified, so sorting keeps the report the same from run to run.
        std::sort(found.begin(), found.end());
        for (auto& p : found) {
            ++files;
            std::string name = relName(p, assets);
            // Recorded before the file is parsed: a scene with broken JSON is reported for that
            // alone and not again as missing from the build list. Prefabs don't count as scenes.
            if (dir.filename() == "scenes") sceneNames.insert(p.stem().string());
            std::ifstream in(p, std::ios::binary);
            std::stringstream ss;
            ss << in.rdbuf();
            std::string error;
            auto doc = eng::readJson(ss.str(), error);
            if (!doc) {
                problems.push_back(name + ": not valid JSON (" + error + ")");
                continue;
            }
            // Building the objects is itself the check of types, fields and references. The roots
            // that come back are then searched for buns.
            auto result = eng::buildFromJson(*doc, name, false);
            for (auto& e : result.errors) problems.push_back(e);
            for (auto& root : result.roots) checkBuns(*root, name, problems);
        }
    }

    // The build's scene list names scenes that exist.
    bool playsDifferences = false;
    if (auto build = eng::res::json("build")) {
        if (!build->contains("scenes") || !(*build)["scenes"].is_array() ||
            (*build)["scenes"].empty())
            problems.push_back("build.json: expected {\"scenes\": [names]}");
        else
            for (auto& n : (*build)["scenes"]) {
                // The type is tested first because get<std::string> throws on a value that isn't a
                // string. dump shows the offending value as it stands in the file.
                if (!n.is_string() || !sceneNames.count(n.get<std::string>()))
                    problems.push_back("build.json: scene " + n.dump() + " has no file in scenes/");
                // Gathered over the whole list, then passed to the level data check, so this loop
                // has to run before it.
                playsDifferences = playsDifferences || n == "DiffGame";
            }
    } else {
        problems.push_back("build.json: missing");
    }

    // The difference game's levels: the whole table, playable, with every picture.
    for (auto& p : game::levelDataProblems(233, 9, playsDifferences)) problems.push_back(p);

    // Every sprite must be drawable, referenced or not.
    int sprites = 0;
    for (auto& root : roots)
        for (const char* folder : {"Sprite", "Ads"}) {
            if (!fs::exists(root / folder)) continue;
            for (auto& e : fs::recursive_directory_iterator(root / folder)) {
                if (!e.is_regular_file() || e.path().extension() != ".svg") continue;
                ++sprites;
                std::string why = eng::res::svgProblem(e.path());
                if (!why.empty()) problems.push_back(relName(e.path(), root) + ": " + why);
            }
        }

    // Composed sprites: every layer names a drawable file sprite.
    auto checkComposition = [&](const std::string& where, const eng::res::Composition& c) {
        // Only one level of composing is allowed: a layer that is itself composed is a problem,
        // just like one that can't be found.
        for (size_t i = 0; i < c.layers.size(); ++i) {
            auto layer = eng::res::sprite(c.layers[i].sprite);
            if (!layer)
                problems.push_back(where + ": layers[" + std::to_string(i) + "]: missing sprite \"" +
                                   c.layers[i].sprite + "\"");
            else if (layer->composed)
                problems.push_back(where + ": layers[" + std::to_string(i) + "]: \"" + c.layers[i].sprite +
                                   "\" is composed itself");
        }
    };
    for (auto& root : roots) {
        if (!fs::exists(root / "Sprite")) continue;
        for (auto& e : fs::recursive_directory_iterator(root / "Sprite")) {
            std::string file = e.path().filename().string();
            // The two endings can't both match, since the s comes before the dot. A pack counts as
            // one in the sprite total, however many members it has.
            bool single = file.ends_with(".sprite.json"), pack = file.ends_with(".sprites.json");
            if (!e.is_regular_file() || (!single && !pack)) continue;
            ++sprites;
            std::string rel = relName(e.path(), root);
            // Drops the ending, 12 characters for ".sprite.json" and 13 for ".sprites.json", to
            // get the resource name: "Sprite/diff/target/full/lvl1.sprite.json" becomes
            // "Sprite/diff/target/full/lvl1". Members of a pack add "/" and their own name.
            std::string stem = rel.substr(0, rel.size() - (single ? 12 : 13));
            std::vector<std::string> names;
            if (single) {
                names.push_back(stem);
            } else {
                std::ifstream in(e.path(), std::ios::binary);
                // Parsing without exceptions gives a discarded value on bad JSON. That isn't an
                // object, so it ends in the same message as a pack of the wrong form.
                auto doc = nlohmann::json::parse(in, nullptr, false);
                if (doc.is_object() && doc.contains("sprites") && doc["sprites"].is_object())
                    for (auto& [member, body] : doc["sprites"].items()) names.push_back(stem + "/" + member);
                else
                    problems.push_back(rel + ": a sprite pack needs {\"sprites\": {name: composition}}");
            }
            for (auto& n : names)
                if (auto info = eng::res::sprite(n); info && info->composed) checkComposition(n, *info->composed);
        }
    }

    // Has to stay after all the checks, because lines logged by any of them count as problems too.
    for (auto& line : logs.lines()) problems.push_back("log: " + line);
    for (auto& p : problems) std::printf("%s\n", p.c_str());
    std::printf("scene-check: %d scene/prefab files, %d sprites, %zu problems\n", files, sprites,
                problems.size());
    return problems.empty() ? 0 : 1;
}
