#pragma once
// The difference game's level table, read once a run from the text resource "data".
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace game {

struct LvlData {
    int lvl = 0;
    std::vector<std::string> filenames;  // patch sprites under "Sprite/diff/target/"

    // Throws std::invalid_argument when `lev` is not a decimal integer.
    LvlData(const std::string& lev, std::vector<std::string> filename);
};

// The centre of a patch in picture pixels (y from the top), from the name's "_x-y" ending.
struct PatchCentre {
    int x = 0, y = 0;
};
std::optional<PatchCentre> patchCentre(std::string_view name);

struct LevelTable {
    std::vector<LvlData> levels;  // those read before the first fault, in order
    std::string error;            // empty when the whole text was good
};
// Reads the level data text. Never throws: a fault stops the reading, keeps what came before it
// and is described in `error`.
LevelTable readLevels(std::string_view text);

// Whether a level can be played with `target` differences: it exists and has at least that many
// patches, every one naming its centre.
bool levelPlayable(const std::vector<LvlData>* table, int level, int target);

// What the build's checker reports about the level data resource "data": read faults, fewer
// than `levels` levels, levels that cannot be played with `target` differences, patch pictures
// and full pictures the resources do not have; its absence only when `required` (a build that
// plays the difference game).
std::vector<std::string> levelDataProblems(int levels, int target, bool required);

}  // namespace game
