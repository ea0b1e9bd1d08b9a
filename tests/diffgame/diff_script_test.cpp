// The difference game's scripts played through the executable: a level won, and a level lost,
// revived through the simulated video and won; a second start on the same data folder finds
// the next level open. Until the generated levels are in the tree the
// game runs on a copy of the assets with the stand-in levels added.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/game_run.hpp"
#include "diffgame/level_fixture.hpp"
#include "engine_fixture.hpp"

namespace {

namespace fs = std::filesystem;

TEST(DiffScripts, AWonAndALostAndRevivedLevelPlayThroughTheExecutable) {
    struct Case {
        const char* script;
        std::vector<std::string> inOrder;  // trace fragments, in this order
        size_t wrong;
    } cases[] = {
        {"diff_win.script",
         {"scene LevelSelect", "scene DiffGame", "loop diff_bgm", "sound diff_success",
          "host gamePause 4 1", "loop bgm", "scene LevelSelect", "scene DiffGame"},
         0},
        {"diff_lose.script",
         {"scene LevelSelect", "scene DiffGame", "sound diff_wrong", "host playVideo heart",
          "host uEvent reward heart", "sound diff_success", "host gamePause 4 1", "scene DiffGame"},
         3},
    };
    bool real = false;
    for (fs::path root :
         {fs::path(SS_ASSETS_DIR), fs::path(SS_GAME_EXE).parent_path() / "generated"})
        for (const char* name : {"data.json", "data.txt"}) real = real || fs::exists(root / name);
    fs::path assets;
    if (!real) {
        assets = testing_support::makeTempDir("diff-assets");
        fs::copy(SS_ASSETS_DIR, assets, fs::copy_options::recursive);
        testing_support::writeFixtureLevels(assets);
    }
    for (auto& c : cases) {
        SCOPED_TRACE(c.script);
        std::string script = testing_support::readScript(c.script);
        ASSERT_FALSE(script.empty());
        auto data = testing_support::makeTempDir("diff-run");
        auto r = testing_support::runGame(
            "--headless --trace --scene LevelSelect --seed 3 --seconds 18 --data-dir " +
                data.string() + (real ? "" : " --assets " + assets.string()),
            script);
        std::ifstream settings(data / "settings.json");
        std::stringstream saved;
        saved << settings.rdbuf();
        // The game started again on the same data folder opens level 2 to play.
        auto again = testing_support::runGame(
            "--headless --trace --scene LevelSelect --seconds 2 --data-dir " + data.string() +
                (real ? "" : " --assets " + assets.string()),
            "1.000 down @level_2\n1.100 up @level_2\n");
        fs::remove_all(data);
        EXPECT_EQ(again.exitCode, 0) << again.all();
        EXPECT_TRUE(again.has("scene DiffGame")) << again.all();
        ASSERT_EQ(r.exitCode, 0) << r.all();
        size_t at = 0;
        for (const std::string& f : c.inOrder) {
            while (at < r.lines.size() && r.lines[at].find(f) == std::string::npos) ++at;
            EXPECT_LT(at, r.lines.size()) << "missing, or out of order: " << f << "\n" << r.all();
        }
        EXPECT_EQ(r.count("sound diff_right"), 9u) << r.all();
        EXPECT_EQ(r.count("sound diff_wrong"), c.wrong);
        EXPECT_EQ(r.count("sound diff_fail"), 0u);
        EXPECT_FALSE(r.has("has no level data")) << r.all();
        EXPECT_NE(saved.str().find("\"current_level\": 1"), std::string::npos) << saved.str();
    }
    if (!real) fs::remove_all(assets);
}

}  // namespace
