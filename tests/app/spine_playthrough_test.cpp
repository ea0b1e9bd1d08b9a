// The real game from its loading bar: driven through the executable like a child would.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/game_run.hpp"
#include "engine_fixture.hpp"

using testing_support::runGame;

namespace {

// Gives each test a fresh data directory and removes it afterwards. Runs within one test share it,
// so a switch saved by the first run is read by the next.
class SpinePlaythrough : public ::testing::Test {
protected:
    void SetUp() override { data = testing_support::makeTempDir("spine"); }
    void TearDown() override { std::filesystem::remove_all(data); }
    std::string args(double seconds) {
        return "--headless --trace --seconds " + std::to_string(seconds) + " --data-dir " + data.string();
    }
    std::filesystem::path data;
};

TEST_F(SpinePlaythrough, BarThenMenuAtThreeSecondsWithMusicThenTheFoodChooser) {
    // The press waits until 3.6 s because the button must exist by then: a script that names an
    // object not found stops the run with exit code 3.
    auto r = runGame(args(5), "3.6 down @btn_play\n3.7 up @btn_play\n");
    ASSERT_EQ(r.exitCode, 0) << r.all();
    EXPECT_EQ(r.first("scene"), "0.000 scene Loading");
    double main = r.timeOf("scene Main");
    EXPECT_GE(main, 3.0) << r.all();
    EXPECT_LT(main, 3.05) << r.all();
    // So small a tolerance demands the same printed time: the music starts in the frame that opens
    // the menu.
    EXPECT_NEAR(r.timeOf("loop bgm"), main, 1e-9);
    EXPECT_EQ(r.count("host initAds"), 1u);
    EXPECT_TRUE(r.has("host setBannerBottom false"));
    EXPECT_NEAR(r.timeOf("sound button_down"), 3.6, 0.02);
    double chooser = r.timeOf("scene ChooseFoodType");
    // The scene changes on the release at 3.7 s, not on the press, and within about three frames
    // of 1/60 s.
    EXPECT_GT(chooser, 3.7) << r.all();
    EXPECT_LT(chooser, 3.75) << r.all();
}

TEST_F(SpinePlaythrough, TheFriesButtonOpensTheWashingSceneWithTheMusicGoingOn) {
    auto r = runGame(args(6), "3.6 down @btn_play\n3.7 up @btn_play\n4.5 down @btn_fries\n4.6 up @btn_fries\n");
    ASSERT_EQ(r.exitCode, 0) << r.all();
    EXPECT_NEAR(r.timeOf("scene Fries_1"), 4.6, 0.05) << r.all();
    EXPECT_EQ(r.count("loop bgm"), 1u) << "the menu music carries on into the kitchen";
    EXPECT_FALSE(r.has("stop bgm"));
}

// The web page test plays these scripts in a browser; here they must give the same run.
TEST_F(SpinePlaythrough, TheBrowserScriptsPlayFromTheBarIntoTheCuttingSceneAndSwitchTheMusicOff) {
    auto read = [](const char* name) {
        std::ifstream in(std::string(SS_TEST_SCRIPTS) + "/" + name);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    };
    auto play = runGame(args(27), read("fries_1_from_loading.script"));
    ASSERT_EQ(play.exitCode, 0) << play.all();
    std::vector<std::string> scenes;
    // The text " scene " is 7 characters long, so cutting 7 behind its start leaves the bare name:
    // "0.000 scene Loading" gives "Loading".
    for (auto& l : play.lines)
        if (size_t at = l.find(" scene "); at != std::string::npos) scenes.push_back(l.substr(at + 7));
    EXPECT_EQ(scenes, (std::vector<std::string>{"Loading", "Main", "ChooseFoodType", "Fries_1", "Fries_2"}))
        << play.all();
    EXPECT_EQ(play.count("sound success"), 1u) << play.all();
    EXPECT_EQ(play.count("sound crumbs"), 3u) << "three potatoes onto the plate";

    auto off = runGame(args(6), read("main_music_off.script"));
    ASSERT_EQ(off.exitCode, 0) << off.all();
    EXPECT_GT(off.timeOf("stop bgm"), off.timeOf("loop bgm")) << off.all();
    // This run has no script but the same data directory, so the music stays silent because the
    // run before saved its switch as off.
    auto quiet = runGame(args(5));
    EXPECT_TRUE(quiet.has("scene Main")) << quiet.all();
    EXPECT_FALSE(quiet.has("loop bgm")) << quiet.all();
}

TEST_F(SpinePlaythrough, FrameTimesAreReportedAtTheEndOnlyWhenAsked) {
    auto timed = runGame(args(1) + " --frame-times");
    ASSERT_EQ(timed.exitCode, 0) << timed.all();
    // One second at 60 frames a second makes 61 frames, since the one at time 0 counts too.
    EXPECT_NE(timed.err.find("snackshack: 61 frames, "), std::string::npos) << timed.err;
    EXPECT_NE(timed.err.find(" ms a frame"), std::string::npos) << timed.err;
    auto plain = runGame(args(1));
    EXPECT_EQ(plain.err.find("ms a frame"), std::string::npos) << plain.err;
}

TEST_F(SpinePlaythrough, SwitchesPersistAcrossRestarts) {
    // Unfold the settings, switch the sound off.
    auto first = runGame(args(5), "3.2 down @btn_settings\n3.3 up @btn_settings\n"
                                  "3.9 down @btn_sound\n4.0 up @btn_sound\n");
    ASSERT_EQ(first.exitCode, 0) << first.all();
    EXPECT_TRUE(first.has("sound button_down"));  // the press on the settings button, before
    // A second start reads the switch back: the same presses are silent now.
    auto second = runGame(args(5), "3.6 down @btn_play\n3.7 up @btn_play\n");
    ASSERT_EQ(second.exitCode, 0) << second.all();
    EXPECT_FALSE(second.has("sound button_down")) << second.all();
    EXPECT_TRUE(second.has("loop bgm"));  // music has its own switch
    EXPECT_TRUE(second.has("scene ChooseFoodType"));
}

TEST_F(SpinePlaythrough, EscapeReturnsFromTheChooserAndLeavesFromTheMenu) {
    // The two keys mean different things: at 4.5 s the chooser is open and the key leads back to
    // the menu, at 5.5 s the menu passes it to the host, which ends the run.
    auto r = runGame(args(10),
                     "3.6 down @btn_play\n3.7 up @btn_play\n"
                     "4.5 key escape\n"
                     "5.5 key escape\n");
    ASSERT_EQ(r.exitCode, 0) << r.all();
    EXPECT_GT(r.timeOf("scene ChooseFoodType"), 3.7);
    // The menu opens twice. Each match overwrites the value, so the last visit remains, about 4.5,
    // where a search for the first would find the one after the loading bar. std::stod reads the
    // time at the head of the line and stops at the space.
    double back = -1;
    for (auto& l : r.lines)
        if (l.find("scene Main") != std::string::npos) back = std::stod(l);
    EXPECT_NEAR(back, 4.5, 0.05) << r.all();
    EXPECT_NEAR(r.timeOf("host esc"), 5.5, 0.02);
    // Ten seconds were asked for, so a last trace line before 5.6 s means that the run was cut
    // short.
    EXPECT_LT(std::stod(r.lines.back()), 5.6) << "the game ends on the host's exit";
}

TEST_F(SpinePlaythrough, ThePrivacyTermsAndFeedbackPagesCloseByKeyOrTapAndTheMenuStays) {
    // Two pages are closed by the key and the middle one by a tap at the screen centre. The key at
    // 7.5 s comes with no page open and is the one that reaches the host.
    auto r = runGame(args(9),
                     "3.6 down @btn_privacy\n3.7 up @btn_privacy\n4.5 key escape\n"
                     "4.8 down @btn_user\n4.9 up @btn_user\n5.6 down 640 360\n5.7 up 640 360\n"
                     "6.0 down @btn_feed\n6.1 up @btn_feed\n6.8 key escape\n"
                     "7.5 key escape\n");
    ASSERT_EQ(r.exitCode, 0) << r.all();
    EXPECT_EQ(r.count("host showPrivacy 1"), 1u);
    EXPECT_EQ(r.count("host showPrivacy 2"), 1u);
    EXPECT_EQ(r.count("host showPrivacy 3"), 1u);
    EXPECT_EQ(r.count("host esc"), 1u) << "the keys that closed a page stayed with it";
    EXPECT_NEAR(r.timeOf("host esc"), 7.5, 0.02);
    // One entry means that the pages lie over the menu and that closing them does not load its
    // scene again.
    EXPECT_EQ(r.count("scene Main"), 1u);
}

TEST_F(SpinePlaythrough, ABadScriptLineAndAMissingNameStopTheRun) {
    auto bad = runGame(args(2), "0.1 down 10 10\nnonsense\n");
    // Exit code 3 covers both a script that does not parse and one that fails while running; a bad
    // command line ends with 2.
    EXPECT_EQ(bad.exitCode, 3);
    EXPECT_NE(bad.err.find("line 2"), std::string::npos) << bad.err;
    auto never = runGame(args(2), "0.1 down 10 10\nnan up 10 10\n1 down 20 20\n");
    EXPECT_EQ(never.exitCode, 3);
    EXPECT_NE(never.err.find("line 2"), std::string::npos) << never.err;
    auto missing = runGame(args(2), "0.5 down @nobody\n");
    EXPECT_EQ(missing.exitCode, 3);
    EXPECT_NE(missing.err.find("line 1: no active object \"nobody\""), std::string::npos) << missing.err;
}

TEST(GameCommandLine, AScreenshotStepBelowOneFrameIsAUsageError) {
    auto r = runGame("--headless --seconds 1 --screenshot-every 1e-300 /tmp/snackshack-never");
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.err.find("at least one frame"), std::string::npos) << r.err;
}

TEST(GameCommandLine, UnknownOptionsAreRefusedWithTheUsage) {
    auto r = runGame("--frobnicate");
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.err.find("usage: snackshack"), std::string::npos);
    // Help that was asked for is a success with code 0, whereas the refused option above prints
    // the usage to err and ends with 2.
    auto help = runGame("--help");
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_TRUE(help.has("--screenshot-every"));
}

TEST(DemoScene, DragSnapsThePotatoAndTheScreenshotIsWritten) {
    auto dir = testing_support::makeTempDir("demo-shots");
    auto data = testing_support::makeTempDir("demo-data");
    std::ifstream in(std::string(SS_TEST_SCRIPTS) + "/demo.script");
    std::stringstream script;
    script << in.rdbuf();
    auto r = runGame("--headless --trace --scene Demo --seconds 4 --data-dir " + data.string() +
                         " --screenshot-at 1.5 " + dir.string(),
                     script.str());
    ASSERT_EQ(r.exitCode, 0) << r.all();
    EXPECT_TRUE(r.has("sound success")) << r.all();
    EXPECT_TRUE(r.has("log demo: the potato is on the plate"));
    EXPECT_TRUE(r.has("sound pop"));
    // The time goes into the file name with four digits before the point and three after it: 1.5
    // becomes 0001.500.
    auto shot = dir / "shot-0001.500.png";
    ASSERT_TRUE(std::filesystem::exists(shot));
    EXPECT_GT(std::filesystem::file_size(shot), 10000u);
    std::filesystem::remove_all(dir);
    std::filesystem::remove_all(data);
}

}  // namespace
