#pragma once
// Game files by name, relative to the asset roots: "Sprite/oil_pop_0", "data", "prefabs/star".
// Names carry no extension; each kind tries its own extensions. Roots are searched in order and
// the first root holding the name wins, whatever the extension; within a root the extensions
// are tried in the order given.
//
// Names can come from saved data, so they are confined: a name that is empty, absolute,
// starts with "~", has an empty, "." or ".." component, a backslash or a NUL, or whose file
// resolves (through symlinks) outside its root, is refused with one log line
// "resource path refused: <name>".
//
// Main thread only.
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace eng::res {

// Searched in order: the source assets folder, then generated assets. Clears the cache.
void setRoots(std::vector<std::filesystem::path> roots);
const std::vector<std::filesystem::path>& roots();

// The first regular file root/name+ext. Extensions may be written with or without the dot;
// an empty list means the name as it is. Not finding the file is not logged.
std::optional<std::filesystem::path> find(std::string_view name,
                                          std::initializer_list<std::string_view> extensions);

// The regular files directly in `folder` ("" is the root itself) with one of the extensions
// (all files for an empty list), sorted by name. Roots are merged: an earlier root's file wins
// over a later one with the same stem, and within a root the earlier extension wins. Names
// starting with '.' are skipped.
std::vector<std::filesystem::path> listFolder(std::string_view folder,
                                              std::initializer_list<std::string_view> extensions);

// Cached by name. A failed load logs one line the first time and returns nullptr every time.
std::shared_ptr<const std::string> text(std::string_view name);     // .txt, .json, .csv
std::shared_ptr<const nlohmann::json> json(std::string_view name);  // .json

// A picture made of other sprites at draw time, for pictures too many or too big to ship as
// files. The file is JSON: {"size": [w, h], "layers": [{"sprite": "Sprite/x", "x": 10,
// "y": 20, "w": 40, "h": 30, "turn": 15, "flip": true}, ...]}, layers back to front; "turn"
// and "flip" are optional. A sprite "a/b/name" is the file a/b/name.sprite.json, or the member
// "name" of {"sprites": {"name": {...}}} in a/b.sprites.json (a folder packed into one file).
// Sizes are at most 4096, layers at most 1024.
struct Composition {
    struct Layer {
        std::string sprite;      // an SVG or PNG sprite; compositions do not nest
        float x = 0, y = 0;      // centre, in composition units from the top-left, y down
        float w = 0, h = 0;      // the sprite is stretched to this size
        float turn = 0;          // degrees, anticlockwise as seen
        bool flip = false;       // mirrored left to right before turning
    };
    float width = 0, height = 0;
    std::vector<Layer> layers;
};
// Reads one composition; false with the reason (and where) in `error`.
bool readComposition(const nlohmann::json& doc, Composition& out, std::string& error);

// What every system but the renderer needs to know about a sprite.
struct SpriteInfo {
    std::string name;
    std::filesystem::path file;
    // Native size: the SVG root's width/height (plain numbers or "px"), or the PNG's IHDR size.
    float width = 0, height = 0;
    // SVG root data-pivot="x y", 0..1 with y up; the centre when absent.
    float pivotX = 0.5f, pivotY = 0.5f;
    // Nine-patch borders left, bottom, right, top from SVG data-border="l b r t" (document units).
    float border[4] = {0, 0, 0, 0};
    // Set for a composed sprite (`file` is then its JSON file).
    std::shared_ptr<const Composition> composed;
};
// .svg, .png, .sprite.json, then the packed folder. A bad data-pivot or data-border is logged and left at its default.
std::shared_ptr<const SpriteInfo> sprite(std::string_view name);

struct ClipInfo {
    std::string name;
    std::filesystem::path file;
};
// .wav then .ogg; the file must start like one (RIFF/WAVE or OggS).
std::shared_ptr<const ClipInfo> clip(std::string_view name);
// Every clip of a folder, sorted, named by stem ("AudioClip/pop.wav" is "pop").
std::vector<std::shared_ptr<const ClipInfo>> clipsInFolder(std::string_view folder);

void clearCache();

// For the scene checker: whether SDL2_image's SVG rasteriser can draw the file. Empty when it
// can; otherwise the reasons, "; "-separated, each with the line of its first occurrence. The
// rasteriser draws paths, basic shapes, inline style attributes, group transforms, opacity and
// gradients; it skips <text>, <use>, <image>, <style>, <filter>, <mask>, <pattern> and class
// attributes. The root must give width and height.
std::string svgProblem(const std::filesystem::path& file);

}  // namespace eng::res
