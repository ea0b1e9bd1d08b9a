#pragma once
// The difference game's levels: made from the level number by `generate`, written as compact
// compositions of our drawings (the engine composes the pictures when they are drawn), and
// checked against the rules every level must keep.
#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/resources/resources.hpp"

namespace levels {

constexpr int kLevels = 233;
constexpr int kWidth = 570, kHeight = 640;
constexpr int kPatchesWanted = 14;
constexpr int kPatchesMin = 12;
// Below this share of differing pixels a patch is not an honest difference.
constexpr double kMinChangedShare = 0.12;

// The patch side levels 1-60 never go under, and the one after.
inline int minPatchSide(int index) { return index < 60 ? 60 : 40; }

// Resource names the game looks up.
std::string fullSprite(int index);                        // "Sprite/diff/target/full/lvl201"
std::string patchFile(int index, int k, int cx, int cy);  // "lvl201/p03_120-340"
std::string patchSprite(const std::string& file);         // "Sprite/diff/target/" + file
// The centre a file name gives ("..._x-y"); false when it gives none.
bool patchCentre(const std::string& file, int& x, int& y);

struct Rect {
    int x = 0, y = 0, w = 0, h = 0;  // picture pixels, y down
    bool overlaps(const Rect& o) const {
        return x < o.x + o.w && o.x < x + w && y < o.y + o.h && o.y < y + h;
    }
    bool inside(int W, int H) const { return x >= 0 && y >= 0 && x + w <= W && y + h <= H; }
};

struct Patch {
    Rect rect;
    std::string kind;  // missing, added, swapped, resized, turned, recoloured
    eng::res::Composition picture;
    // Measured against the full picture: share of the patch's pixels that differ, and how
    // strongly they differ on average (0..1).
    double changedShare = 0, contrast = 0;
};

struct Level {
    int index = 0;
    std::string background;
    eng::res::Composition full;
    std::vector<Patch> patches;
};

// Deterministic: the same index gives the same level on every run and machine. Needs the asset
// roots set (it reads the drawings' sizes and measures each change by drawing it).
Level generate(int index);

// The part of `full` under `r`, moved so r's corner is the origin: what a patch shows before
// its change.
eng::res::Composition crop(const eng::res::Composition& full, const Rect& r);

// How a patch differs from the full picture under it, at one pixel per unit.
struct Difference {
    double changedShare = 0, contrast = 0;
    int changedPixels = 0;
};
Difference measure(const std::vector<std::uint8_t>& fullPixels, const eng::res::Composition& patch,
                   const Rect& r);

// Files: the composition JSON and the level table the game reads.
nlohmann::json toJson(const eng::res::Composition& c);
nlohmann::json levelTable(const std::vector<Level>& all);
// One level's files under the assets folder: the full picture and its pack of patches.
void writeLevel(const Level& level, const std::string& assetsDir);
std::string compactDump(const nlohmann::json& j);

// The rules for the shipped data, read back through the resources as the game reads them.
// Empty when the level keeps every rule; otherwise one line per broken rule.
struct LevelCheck {
    std::vector<std::string> problems;
    std::vector<Difference> differences;  // one per patch
    std::vector<Rect> rects;
};
LevelCheck checkLevel(int index, const nlohmann::json& entry);
// The level table's form: every value a string, at least 233 levels, each with at least 9
// file names ending in "_x-y". One line per problem.
std::vector<std::string> checkTable(const nlohmann::json& table);

}  // namespace levels
