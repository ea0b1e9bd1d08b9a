// The level data reader: good tables, the faults that stop the reading, patch names, and which
// levels can be played.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "diffgame/lvl_data.hpp"

using game::levelPlayable;
using game::LvlData;
using game::patchCentre;
using game::readLevels;

namespace {

// Gives the level reader and its helpers small hand-made inputs and compares what comes back.
// readLevels turns JSON text into a list of levels and an error text, empty on success; a fault
// ends the reading but keeps the levels already read. patchCentre takes a position out of a patch
// name, and levelPlayable decides from a table whether a level index has enough names with such a
// position.
TEST(LevelData, ReadsEveryLevelInOrderAndIgnoresOtherKeys) {
    // A leading plus sign is accepted, so "+2" reads as 2, and an empty list of names is no fault
    // at this stage.
    auto t = readLevels(R"({"version": 3, "level": [
        {"lvl": "1", "filenames": ["a_10-20", "b_c_30-40"], "note": "x"},
        {"lvl": "+2", "filenames": []}]})");
    EXPECT_EQ(t.error, "");
    ASSERT_EQ(t.levels.size(), 2u);
    EXPECT_EQ(t.levels[0].lvl, 1);
    EXPECT_EQ(t.levels[0].filenames, (std::vector<std::string>{"a_10-20", "b_c_30-40"}));
    EXPECT_EQ(t.levels[1].lvl, 2);
}

TEST(LevelData, AFaultStopsTheReadingKeepingTheLevelsBeforeIt) {
    struct Case {
        const char* text;
        // Counts the levels before the faulty one: a fault in level[1] keeps 1, a fault in
        // level[0] keeps none.
        size_t kept;
        const char* error;
    } cases[] = {
        {"{\"level\": [", 0, "not JSON"},
        {"[]", 0, "no \"level\" array"},
        {R"({"level": {"lvl": "1"}})", 0, "no \"level\" array"},
        {R"({"level": [{"lvl": "1", "filenames": []}, {"lvl": 2, "filenames": []}]})", 1,
         "level[1].lvl: not a string"},
        {R"({"level": [{"lvl": "one", "filenames": []}]})", 0,
         "level[0].lvl: not a decimal integer: \"one\""},
        {R"({"level": [{"lvl": "12x", "filenames": []}]})", 0,
         "level[0].lvl: not a decimal integer: \"12x\""},
        {R"({"level": [{"lvl": "", "filenames": []}]})", 0,
         "level[0].lvl: not a decimal integer: \"\""},
        {R"({"level": [{"lvl": "1", "filenames": ["a_1-2", 7]}]})", 0,
         "level[0].filenames: a value that is not a string"},
        {R"({"level": [{"lvl": "1", "filenames": "a_1-2"}]})", 0,
         "level[0].filenames: not an array"},
        {R"({"level": [{"lvl": "1"}]})", 0, "level[0].filenames: not an array"},
        {R"({"level": [7]})", 0, "level[0].lvl: not a string"},
    };
    for (auto& c : cases) {
        auto t = readLevels(c.text);
        EXPECT_EQ(t.levels.size(), c.kept) << c.text;
        EXPECT_EQ(t.error, c.error) << c.text;
    }
}

TEST(LevelData, APatchNameGivesItsCentreFromTheLastUnderscoreAndTheLastDash) {
    struct Case {
        const char* name;
        bool ok;
        int x, y;
    } cases[] = {
        {"cake_120-455", true, 120, 455},
        {"lvl_3_patch_0-0", true, 0, 0},
        {"a-b_12-34", true, 12, 34},  // a dash before the last "_" is part of the free text
        {"_5-6", true, 5, 6},
        {"cake_12-", false, 0, 0},
        {"cake_-34", false, 0, 0},
        {"cake12-34", false, 0, 0},
        {"cake_12_34", false, 0, 0},
        {"cake_1-2-3", false, 0, 0},  // x would be "1-2"
        {"cake_1x-2", false, 0, 0},
        {"", false, 0, 0},
    };
    for (auto& c : cases) {
        auto p = patchCentre(c.name);
        // 0-0 is a valid centre, so a failure has to show as an empty optional and not as zeros.
        ASSERT_EQ(p.has_value(), c.ok) << c.name;
        // The optional is empty in the failing rows and must not be dereferenced there.
        if (c.ok) {
            EXPECT_EQ(p->x, c.x) << c.name;
            EXPECT_EQ(p->y, c.y) << c.name;
        }
    }
}

TEST(LevelData, OnlyALevelWithEnoughNamedPatchesCanBePlayed) {
    std::vector<std::string> nine;
    for (int i = 0; i < 9; ++i) nine.push_back("p_" + std::to_string(10 * i) + "-5");
    auto bad = nine;
    // Nine names remain, but the fifth has no dash and so no centre: the count alone does not make
    // a level playable.
    bad[4] = "p_nowhere";
    // The table is indexed from 0: index 1 is level "2", which loses its last name and keeps
    // eight.
    std::vector<LvlData> table{LvlData("1", nine), LvlData("2", {nine.begin(), nine.end() - 1}),
                               LvlData("3", bad)};
    EXPECT_TRUE(levelPlayable(&table, 0, 9));
    EXPECT_FALSE(levelPlayable(&table, 1, 9)) << "eight patches";
    EXPECT_TRUE(levelPlayable(&table, 1, 8));
    EXPECT_FALSE(levelPlayable(&table, 2, 9)) << "a name without its centre";
    EXPECT_FALSE(levelPlayable(&table, 3, 9)) << "past the table";
    EXPECT_FALSE(levelPlayable(&table, -1, 9));
    EXPECT_FALSE(levelPlayable(nullptr, 0, 9)) << "no table";
    // The constructor reports a bad number by throwing, where readLevels returns an error text.
    EXPECT_THROW(LvlData("7.5", {}), std::invalid_argument);
}

}  // namespace
