/*
 * Turns the level text into a table and judges whether its levels can be played. readLevels checks
 * the JSON step by step and builds one LvlData per entry, patchCentre takes a position out of a
 * patch's name, and levelPlayable combines both for one level. levelDataProblems runs the same
 * reading and the same test over the whole resource, so the build's checker and the running game
 * agree on what is playable.
 */
#include "diffgame/lvl_data.hpp"

#include <charconv>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "engine/resources/json_read.hpp"
#include "engine/resources/resources.hpp"

namespace game {

namespace res = eng::res;

namespace {

// from_chars does not take a leading '+', so it is skipped by hand. The whole string must be used
// up: "+12" gives 12, while "", "12a", " 12" and a number too large for int give nothing.
std::optional<int> decimal(std::string_view s) {
    if (s.empty()) return std::nullopt;
    int v = 0;
    const char* end = s.data() + s.size();
    auto r = std::from_chars(s.data() + (s[0] == '+' ? 1 : 0), end, v);
    if (r.ec != std::errc() || r.ptr != end) return std::nullopt;
    return v;
}

}  // namespace

LvlData::LvlData(const std::string& lev, std::vector<std::string> filename)
    : filenames(std::move(filename)) {
    auto v = decimal(lev);
    if (!v) throw std::invalid_argument("not a decimal integer: \"" + lev + "\"");
    lvl = *v;
}

std::optional<PatchCentre> patchCentre(std::string_view name) {
    // Searching from the end lets the rest of the name contain underscores and dashes:
    // "p_3_120-45" gives x 120 and y 45. A minus sign works for x but not for y, because in
    // "p_10--5" the last dash is the sign and "10-" is left as x.
    size_t us = name.rfind('_');
    size_t dash = name.rfind('-');
    if (us == std::string_view::npos || dash == std::string_view::npos || dash < us)
        return std::nullopt;
    auto x = decimal(name.substr(us + 1, dash - us - 1));
    auto y = decimal(name.substr(dash + 1));
    if (!x || !y) return std::nullopt;
    return PatchCentre{*x, *y};
}

LevelTable readLevels(std::string_view text) {
    LevelTable t;
    std::string error;
    auto parsed = eng::readJson(text, error);
    if (!parsed) {
        t.error = "not JSON";
        return t;
    }
    const nlohmann::json& doc = *parsed;
    // The tests depend on their order: the document must be an object before it is searched, and
    // the key must exist before it is indexed, since operator[] on a const json requires it.
    if (!doc.is_object() || !doc.contains("level") || !doc["level"].is_array()) {
        t.error = "no \"level\" array";
        return t;
    }
    const auto& levels = doc["level"];
    for (size_t i = 0; i < levels.size(); ++i) {
        const auto& e = levels[i];
        std::string where = "level[" + std::to_string(i) + "]";
        if (!e.is_object() || !e.contains("lvl") || !e["lvl"].is_string()) {
            t.error = where + ".lvl: not a string";
            return t;
        }
        if (!e.contains("filenames") || !e["filenames"].is_array()) {
            t.error = where + ".filenames: not an array";
            return t;
        }
        std::vector<std::string> names;
        names.reserve(e["filenames"].size());
        for (const auto& n : e["filenames"]) {
            if (!n.is_string()) {
                t.error = where + ".filenames: a value that is not a string";
                return t;
            }
            names.push_back(n.get<std::string>());
        }
        // The LvlData constructor throws when "lvl" is not a decimal integer. emplace_back then
        // leaves the vector unchanged, so the table returned still holds the entries before this
        // one.
        try {
            t.levels.emplace_back(e["lvl"].get<std::string>(), std::move(names));
        } catch (const std::invalid_argument& ex) {
            t.error = where + ".lvl: " + ex.what();
            return t;
        }
    }
    return t;
}

bool levelPlayable(const std::vector<LvlData>* table, int level, int target) {
    // A null table counts as unplayable, which covers the case where the data could not be loaded.
    // The index is its place in the table; the entry's own lvl is not consulted.
    if (!table || level < 0 || static_cast<size_t>(level) >= table->size()) return false;
    const LvlData& d = (*table)[static_cast<size_t>(level)];
    if (d.filenames.size() < static_cast<size_t>(target)) return false;
    for (const std::string& n : d.filenames)
        if (!patchCentre(n)) return false;
    return true;
}

std::vector<std::string> levelDataProblems(int levels, int target, bool required) {
    std::vector<std::string> out;
    if (!res::find("data", {".txt", ".json", ".csv"})) {
        if (required) out.push_back("data: missing, and the build plays the difference game");
        return out;
    }
    auto text = res::text("data");
    if (!text) return out;
    LevelTable t = readLevels(*text);
    if (!t.error.empty()) out.push_back("data: " + t.error);
    // Problems are collected rather than stopping at the first. A table cut short by a fault is
    // thus reported for the fault and for any shortfall in its count, and the levels that were
    // read are still checked below.
    if (t.levels.size() < static_cast<size_t>(levels))
        out.push_back("data: " + std::to_string(t.levels.size()) + " levels, " +
                      std::to_string(levels) + " expected");
    for (size_t i = 0; i < t.levels.size(); ++i) {
        std::string where = "data: level[" + std::to_string(i) + "]";
        if (!levelPlayable(&t.levels, static_cast<int>(i), target))
            out.push_back(where + ": fewer than " + std::to_string(target) +
                          " patches named \"..._x-y\"");
        if (!res::sprite("Sprite/diff/target/full/lvl" + std::to_string(i + 201)))
            out.push_back(where + ": no picture Sprite/diff/target/full/lvl" +
                          std::to_string(i + 201));
        for (const std::string& n : t.levels[i].filenames)
            if (!res::sprite("Sprite/diff/target/" + n))
                out.push_back(where + ": no patch Sprite/diff/target/" + n);
    }
    return out;
}

}  // namespace game
