// The whole hot-dog line through the game executable: from the food chooser through the five
// scenes and back, as one child would play it in one go.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/game_run.hpp"
#include "engine_fixture.hpp"

namespace {

TEST(HotdogLineScript, FromTheChooserThroughFiveScenesToTheFinaleAndBack) {
    std::string script = testing_support::readScript("hotdog_line.script");
    ASSERT_FALSE(script.empty());
    auto r = testing_support::runScene("ChooseFoodType", 75, script);
    ASSERT_EQ(r.exitCode, 0) << r.all();

    std::vector<std::string> scenes;
    for (auto& l : r.lines)
        if (size_t at = l.find(" scene "); at != std::string::npos) scenes.push_back(l.substr(at + 7));
    EXPECT_EQ(scenes, (std::vector<std::string>{"ChooseFoodType", "Hotdog_1", "Hotdog_2", "Hotdog_3",
                                                "Hotdog_4", "Hotdog_5", "ChooseFoodType"}))
        << r.all();
    EXPECT_EQ(r.count("sound success"), 3u) << "slicing, frying and filling each end once";
    EXPECT_EQ(r.count("host gamePause 1 Hotdog_2"), 1u);
    EXPECT_LT(r.timeOf("host gamePause 1 Hotdog_2"), r.timeOf("scene Hotdog_3"));
    EXPECT_EQ(r.count("sound end"), 1u);
    EXPECT_GT(r.timeOf("sound end"), r.timeOf("scene Hotdog_5") - 1e-6);
    EXPECT_EQ(r.err.find("missing reference"), std::string::npos) << r.err;
}

}  // namespace
