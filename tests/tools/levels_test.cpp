// The difference game's shipped levels: the table's form, every level's rules, the trend from
// easy to hard, and that the generator still makes what is shipped.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "diffgame/lvl_data.hpp"
#include "engine/core/log.hpp"
#include "engine/render/sprites.hpp"
#include "engine/resources/resources.hpp"
#include "levels.hpp"

namespace {

class ShippedLevels : public ::testing::Test {
protected:
    void SetUp() override {
        eng::res::setRoots({SS_ASSETS_DIR});
        eng::render::clearLayerCache();
        auto t = eng::res::json("data");
        ASSERT_TRUE(t) << "no level table \"data\"";
        table = *t;
    }
    void TearDown() override { eng::res::clearCache(); }
    nlohmann::json table;
};

TEST_F(ShippedLevels, TheTableHasTheGamesFormWithEveryValueAString) {
    auto problems = levels::checkTable(table);
    for (auto& p : problems) ADD_FAILURE() << p;
    EXPECT_EQ(table["level"].size(), static_cast<size_t>(levels::kLevels));
    // The game's own reader takes all of it, and every level can be played; the centres it
    // reads are the ones the patches were made for.
    auto read = game::readLevels(*eng::res::text("data"));
    EXPECT_EQ(read.error, "");
    ASSERT_EQ(read.levels.size(), static_cast<size_t>(levels::kLevels));
    for (int i = 0; i < levels::kLevels; ++i) {
        EXPECT_TRUE(game::levelPlayable(&read.levels, i, 9)) << "level " << i + 1;
        for (const auto& n : read.levels[static_cast<size_t>(i)].filenames) {
            auto c = game::patchCentre(n);
            int x = -1, y = -1;
            ASSERT_TRUE(c && levels::patchCentre(n, x, y)) << n;
            EXPECT_TRUE(c->x == x && c->y == y) << n;
        }
    }
    // Level 1 names its own picture's patches.
    EXPECT_EQ(table["level"][0]["lvl"], "1");
    EXPECT_EQ(table["level"][0]["filenames"][0].get<std::string>().rfind("lvl201/", 0), 0u);
}

// Each scene shows up about equally, and no two levels show the same things in the same
// scene, even allowing for where they stand.
TEST_F(ShippedLevels, NoTwoLevelsAreAlike) {
    std::map<std::string, int> seen;
    std::map<std::string, int> scenes;
    for (int i = 0; i < levels::kLevels; ++i) {
        auto full = eng::res::sprite(levels::fullSprite(i));
        ASSERT_TRUE(full && full->composed && !full->composed->layers.empty()) << i;
        const auto& layers = full->composed->layers;
        std::string key = layers[0].sprite + (layers[0].flip ? " mirrored:" : ":");
        ++scenes[layers[0].sprite];
        for (size_t k = 1; k < layers.size(); ++k) key += " " + layers[k].sprite.substr(layers[k].sprite.rfind('/') + 1);
        auto [it, fresh] = seen.emplace(key, i);
        EXPECT_TRUE(fresh) << "levels " << it->second + 1 << " and " << i + 1 << " show the same";
    }
    EXPECT_GE(scenes.size(), 8u);
    for (auto& [scene, n] : scenes) EXPECT_GE(n, levels::kLevels / 8 - 2) << scene;
}

// The checker's own table test, on a few broken tables.
TEST(LevelTable, BrokenTablesAreNamed) {
    auto names = [](int n) {
        nlohmann::json a = nlohmann::json::array();
        for (int i = 0; i < n; ++i) a.push_back("lvl201/p0" + std::to_string(i) + "_10-20");
        return a;
    };
    auto tableOf = [&](nlohmann::json level) {
        nlohmann::json t = {{"level", nlohmann::json::array()}};
        for (int i = 0; i < levels::kLevels; ++i) t["level"].push_back({{"lvl", std::to_string(i + 1)}, {"filenames", names(9)}});
        t["level"][5] = std::move(level);
        return t;
    };
    struct Case {
        nlohmann::json table;
        const char* says;
    };
    const Case cases[] = {
        {tableOf({{"lvl", 6}, {"filenames", names(9)}}), "\"lvl\" must be a string"},
        {tableOf({{"lvl", "six"}, {"filenames", names(9)}}), "must hold a decimal integer"},
        {tableOf({{"lvl", "6"}, {"filenames", names(8)}}), "fewer than 9"},
        {tableOf({{"lvl", "6"}, {"filenames", {"a_1-2", "b", "c_1-2", "d_1-2", "e_1-2", "f_1-2", "g_1-2", "h_1-2", "i_1-2"}}}),
         "does not end in _x-y"},
        {tableOf({{"lvl", "6"}, {"filenames", {1, "b_1-2", "c_1-2", "d_1-2", "e_1-2", "f_1-2", "g_1-2", "h_1-2", "i_1-2"}}}),
         "is not a string"},
        {nlohmann::json{{"level", {{{"lvl", "1"}, {"filenames", names(9)}}}}}, "the game needs 233"},
        {nlohmann::json::array(), "expected {\"level\""},
    };
    for (const auto& c : cases) {
        auto problems = levels::checkTable(c.table);
        ASSERT_FALSE(problems.empty()) << c.says;
        EXPECT_NE(problems[0].find(c.says), std::string::npos) << problems[0];
    }
    EXPECT_TRUE(levels::checkTable(tableOf({{"lvl", "6"}, {"filenames", names(9)}})).empty());
}

// Every level, in groups so the suite runs in parallel: patches resolve, keep apart, stay in
// the picture, are big enough, are one change each and change enough of their pixels.
class EveryLevel : public ShippedLevels, public ::testing::WithParamInterface<int> {};

TEST_P(EveryLevel, KeepsTheRules) {
    for (int i = GetParam(); i < std::min(GetParam() + 10, levels::kLevels); ++i) {
        eng::log::Capture logs;
        auto check = levels::checkLevel(i, table["level"][static_cast<size_t>(i)]);
        for (auto& p : check.problems) ADD_FAILURE() << p;
        for (auto& l : logs.lines()) ADD_FAILURE() << "level " << i + 1 << ": log: " << l;
        eng::render::clearLayerCache();
    }
}
INSTANTIATE_TEST_SUITE_P(Levels, EveryLevel, ::testing::Range(0, levels::kLevels, 10));

// Early levels have big, obvious changes; later ones smaller and fainter. Measured on every
// third level of each quarter.
TEST_F(ShippedLevels, ChangesGetSmallerAndFainterFromFirstToLast) {
    struct Band {
        int from, to;
        double pixels = 0, contrast = 0, side = 0;
        int n = 0;
    };
    std::vector<Band> bands = {{0, 60}, {60, 120}, {120, 180}, {180, 233}};
    for (auto& b : bands) {
        for (int i = b.from; i < b.to; i += 3) {
            auto check = levels::checkLevel(i, table["level"][static_cast<size_t>(i)]);
            for (size_t k = 0; k < check.differences.size(); ++k) {
                b.pixels += check.differences[k].changedPixels;
                b.contrast += check.differences[k].contrast;
                b.side += std::sqrt(static_cast<double>(check.rects[k].w * check.rects[k].h));
                ++b.n;
            }
            eng::render::clearLayerCache();
        }
        b.pixels /= b.n;
        b.contrast /= b.n;
        b.side /= b.n;
        std::printf("levels %3d-%3d: %5.0f changed pixels, contrast %.3f, patch side %.0f\n", b.from + 1,
                    b.to, b.pixels, b.contrast, b.side);
    }
    for (size_t k = 1; k < bands.size(); ++k) {
        EXPECT_LT(bands[k].pixels, bands[k - 1].pixels) << "levels from " << bands[k].from + 1;
        EXPECT_LT(bands[k].side, bands[k - 1].side) << "levels from " << bands[k].from + 1;
        EXPECT_LT(bands[k].contrast, bands[k - 1].contrast) << "levels from " << bands[k].from + 1;
    }
    EXPECT_LT(bands.back().pixels, bands.front().pixels * 0.6);
}

std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// The shipped files are what the generator makes (nobody edited them by hand, nobody forgot to
// run it), and it makes the same level twice.
TEST_F(ShippedLevels, TheGeneratorMakesWhatIsShipped) {
    for (int i : {0, 117, 232}) {
        levels::Level a = levels::generate(i);
        levels::Level b = levels::generate(i);
        EXPECT_EQ(levels::toJson(a.full), levels::toJson(b.full)) << "level " << i + 1;
        std::string full = slurp(std::string(SS_ASSETS_DIR) + "/Sprite/diff/target/full/lvl" + std::to_string(i + 201) +
                                 ".sprite.json");
        EXPECT_EQ(levels::compactDump(levels::toJson(a.full)) + "\n", full) << "level " << i + 1;
        auto shipped = table["level"][static_cast<size_t>(i)];
        EXPECT_EQ(levels::levelTable({a})["level"][0]["filenames"], shipped["filenames"]) << "level " << i + 1;
    }
}

}  // namespace
