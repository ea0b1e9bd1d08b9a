#pragma once
// A small stand-in for the generated levels: the level data text for every level, each level
// naming the same twelve patches laid out on a 3 × 4 grid, one simple full picture per level,
// and the patch pictures. Written into an assets folder that is searched before the real one.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace testing_support {

struct FixturePatch {
    std::string name;  // "fx_K_X-Y"
    int x, y, w, h;    // centre in picture pixels (y from the top) and size
};

inline std::vector<FixturePatch> fixturePatches() {
    std::vector<FixturePatch> out;
    int k = 0;
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 3; ++col, ++k) {
            int x = 95 + 190 * col, y = 80 + 160 * row;
            int w = 60 + 10 * (k % 3), h = 80 - 10 * (k % 2);
            out.push_back(
                {"fx_" + std::to_string(k) + "_" + std::to_string(x) + "-" + std::to_string(y), x,
                 y, w, h});
        }
    return out;
}

// `levels` elements of level data; `break_at` >= 0 turns that level's "lvl" into a number.
inline std::string fixtureData(int levels = 233, int breakAt = -1) {
    std::string names;
    for (auto& p : fixturePatches()) names += (names.empty() ? "\"" : ", \"") + p.name + "\"";
    std::string s = "{\"level\": [";
    for (int i = 0; i < levels; ++i) {
        if (i) s += ",\n";
        std::string lvl =
            i == breakAt ? std::to_string(i + 1) : "\"" + std::to_string(i + 1) + "\"";
        s += "{\"lvl\": " + lvl + ", \"filenames\": [" + names + "]}";
    }
    return s + "]}";
}

inline void writeFixtureLevels(const std::filesystem::path& root,
                               const std::string& data = fixtureData()) {
    namespace fs = std::filesystem;
    fs::create_directories(root / "Sprite/diff/target/full");
    std::ofstream(root / "data.json") << data;
    for (int n = 201; n <= 433; ++n)
        std::ofstream(root / ("Sprite/diff/target/full/lvl" + std::to_string(n) + ".svg"))
            << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"570\" height=\"640\" viewBox=\"0 "
               "0 570 640\">"
               "<rect width=\"570\" height=\"640\" fill=\"#bfe8c8\"/>"
               "<circle cx=\"285\" cy=\"320\" r=\""
            << (100 + (n % 7) * 20) << "\" fill=\"#f6b93b\"/></svg>";
    for (auto& p : fixturePatches())
        std::ofstream(root / ("Sprite/diff/target/" + p.name + ".svg"))
            << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << p.w << "\" height=\"" << p.h
            << "\" viewBox=\"0 0 " << p.w << " " << p.h << "\"><rect width=\"" << p.w
            << "\" height=\"" << p.h << "\" fill=\"#bfe8c8\"/><circle cx=\"" << p.w / 2
            << "\" cy=\"" << p.h / 2 << "\" r=\"" << p.w / 3 << "\" fill=\"#e8453c\"/></svg>";
}

}  // namespace testing_support
