// The wings finale: the stored choices shown at their own size, a missing or unusable choice
// keeping the scene's picture, the grow-and-drop and the rays and steam at 1 s; and the real
// "Wing_5" scene; and the whole wings line played by the executable.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "cooking/wings/wing_end.hpp"
#include "engine/core/log.hpp"
#include "engine/time/clock.hpp"
#include "wings_fixture.hpp"

namespace {

using namespace eng;
using game::wings::WingEnd;

// Checks the finale component at three depths: built in code from small pictures, inside its real
// scene, and in the game run as a separate process. The choices travel through the key store: a
// test writes sprite names under "bucket", "snack" and "sauce", and WingEnd reads them as it
// starts, so they must be stored before the first frame or the direct call of Start. Results are
// read from the sprites and sizes of the images, the log, the recorded trace and, for the two
// runs, the process's own output.
class Finale : public wings_support::WingsUnitTest {
  protected:
    void SetUp() override {
        WingsUnitTest::SetUp();
        // The scene's pictures differ in size from the chosen ones, 200 by 200 against 240 by 280
        // for the bucket, so a size check tells which of them set the rectangle.
        picture("scene_bucket", 200, 200);
        picture("scene_snack", 120, 120);
        picture("scene_sauce", 90, 90);
        picture("bucket_gold", 240, 280);
        picture("snack_corn", 150, 190);
        picture("sauce_red", 140, 120);
        // This picture really exists outside the sprite folder, so "../scenes/secret" points at a
        // file that is there, and the expected log line tells a refused name from a missing file.
        write("scenes/secret.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"9\" height=\"9\"/>");
        meal = Object::create("meal");
        rays = Object::create("rays", meal);
        smoke = Object::create("smoke", meal);
        // Both begin inactive, so finding them active after one second proves that the finale
        // switched them on.
        rays->setActive(false);
        smoke->setActive(false);
        end = meal->addComponent<WingEnd>();
        end->bucketSprite = Ref<Image>(image("bucket", meal, "Sprite/scene_bucket", {200, 200}));
        end->snacksSprite = Ref<Image>(image("snack", meal, "Sprite/scene_snack", {120, 120}));
        end->saucesSprite = Ref<Image>(image("sauce", meal, "Sprite/scene_sauce", {90, 90}));
        end->rays = Ref<Object>(rays);
        end->smoke = Ref<Object>(smoke);
    }
    void choose(const std::string& bucket, const std::string& snack, const std::string& sauce) {
        keyStore().setString("bucket", bucket);
        keyStore().setString("snack", snack);
        keyStore().setString("sauce", sauce);
    }

    Object *meal = nullptr, *rays = nullptr, *smoke = nullptr;
    WingEnd* end = nullptr;
};

TEST_F(Finale, ShowsTheStoredChoicesAtTheirOwnSize) {
    // SetUp runs no frame after adding the component, so the choices are in the store before the
    // frame that starts it.
    choose("bucket_gold", "snack_corn", "sauce_red");
    frame();
    EXPECT_EQ(end->bucketSprite->sprite, Sprite::load("Sprite/bucket_gold"));
    EXPECT_EQ(end->snacksSprite->sprite, Sprite::load("Sprite/snack_corn"));
    EXPECT_EQ(end->saucesSprite->sprite, Sprite::load("Sprite/sauce_red"));
    // The image was built 200 by 200; 240 by 280 is the chosen picture's native size, so the
    // rectangle has to follow the sprite.
    EXPECT_EQ(sizeOf(*end->bucketSprite), (Vec2{240, 280}));
    EXPECT_EQ(sizeOf(*end->snacksSprite), (Vec2{150, 190}));
    EXPECT_EQ(sizeOf(*end->saucesSprite), (Vec2{140, 120}));
}

// A choice that cannot be shown leaves that image as the scene drew it, with one log line;
// the other two still show theirs, and nothing outside the sprite folder is read.
TEST_F(Finale, AChoiceWithNoSpriteKeepsTheScenesPictureWithOneLogLine) {
    struct Case {
        const char* what;
        const char* stored;  // nullptr: never stored
        const char* logged;
    } cases[] = {
        {"no sprite of that name", "bucket_gone", "no sprite \"Sprite/bucket_gone\" for \"bucket\""},
        {"never chosen", nullptr, "no choice stored under \"bucket\""},
        {"empty", "", "\"bucket\" holds no sprite name"},
        {"a way out of the folder", "../scenes/secret", "\"bucket\" holds no sprite name"},
        {"a sub-folder", "x/bucket_gold", "\"bucket\" holds no sprite name"},
        {"an absolute path", "/etc/passwd", "\"bucket\" holds no sprite name"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A capture per case keeps the count of one line to that case alone.
        log::Capture logs;
        keyStore().deleteAll();
        choose("", "snack_corn", "sauce_red");
        // A null pointer removes the key and "" leaves it stored but empty; the two are told apart
        // because they log different lines.
        if (c.stored)
            keyStore().setString("bucket", c.stored);
        else
            keyStore().deleteKey("bucket");
        // The same component serves all the cases, so the picture and size are put back by hand;
        // otherwise a case that changed them would also spoil the next one.
        Sprite own = Sprite::load("Sprite/scene_bucket");
        end->bucketSprite->setSprite(own);
        end->bucketSprite->rectTransform()->sizeDelta = {200, 200};
        // Start is called directly and no frame runs in this test, so each case sees what Start
        // does by itself.
        end->Start();
        EXPECT_EQ(end->bucketSprite->sprite, own);
        EXPECT_EQ(sizeOf(*end->bucketSprite), (Vec2{200, 200}));
        EXPECT_EQ(end->snacksSprite->sprite, Sprite::load("Sprite/snack_corn"));
        EXPECT_EQ(sizeOf(*end->saucesSprite), (Vec2{140, 120}));
        // This has to be an ASSERT: the next check reads the first log line, which is there only
        // if the count held.
        ASSERT_EQ(logs.lines().size(), 1u) << (logs.lines().empty() ? "" : logs.lines()[0]);
        EXPECT_TRUE(logs.contains(c.logged)) << logs.lines()[0];
    }
}

TEST_F(Finale, GrowsAndDropsForASecondThenShowsRaysAndSteam) {
    choose("bucket_gold", "snack_corn", "sauce_red");
    // A position far from the motion's own start shows that the finale places the meal itself: it
    // must stand at (9, 20, 0) after the first frame, not at some offset from 300.
    meal->transform().setLocalPosition({300, 300, 0});
    frame();
    double t0 = Time::time();
    EXPECT_EQ(meal->transform().localScale(), (Vec3{0.7f, 0.7f, 1}));
    EXPECT_EQ(meal->transform().localPosition(), (Vec3{9, 20, 0}));
    // The small margin absorbs the rounding of summed frame times, so the loop ends on the frame
    // that reaches one second and not one later. The checks run before each frame, so the last one
    // sees the frame just short of the second.
    while (Time::time() < t0 + 1 - 1e-6) {
        EXPECT_FALSE(rays->activeSelf()) << "at " << Time::time() - t0;
        EXPECT_FALSE(smoke->activeSelf()) << "at " << Time::time() - t0;
        frame();
    }
    EXPECT_NEAR(Time::time() - t0, 1, 1e-6);
    EXPECT_TRUE(rays->activeSelf());
    EXPECT_TRUE(smoke->activeSelf());
    // Over the second the scale goes from 0.7 to 1.2, y from 20 down to -110 and z from 0 to 1,
    // while x stays at 9.
    Vec3 s = meal->transform().localScale(), p = meal->transform().localPosition();
    EXPECT_NEAR(s.x, 1.2f, 1e-4);
    EXPECT_NEAR(s.y, 1.2f, 1e-4);
    EXPECT_NEAR(p.x, 9, 1e-3);
    EXPECT_NEAR(p.y, -110, 1e-3);
    EXPECT_NEAR(p.z, 1, 1e-4);
}

}  // namespace

#include "engine/core/scenes.hpp"
#include "engine/ui/input.hpp"
#include "shell/widgets.hpp"

namespace {

using wings_support::WingsSceneTest;

class FinaleScene : public WingsSceneTest {
  protected:
    FinaleScene() : WingsSceneTest("Wing_5") {}
    // The finale as it opens after these choices.
    void openWith(const char* bucket, const char* snack, const char* sauce) {
        keyStore().setString("bucket", bucket);
        keyStore().setString("snack", snack);
        keyStore().setString("sauce", sauce);
        // Cleared after the choices and before the scene opens, so the trace holds this opening
        // and what follows it, even when one test opens the finale twice.
        trace.clear();
        // A failed ASSERT returns from this helper only, which is why the callers wrap it in
        // ASSERT_NO_FATAL_FAILURE.
        ASSERT_TRUE(scenes::activateNow("Wing_5"));
        frame();
    }
    // The path must name an existing object with a RectTransform; neither is checked here.
    static Vec2 sizeAt(const std::string& path) { return at(path)->getComponent<RectTransform>()->size(); }
};

TEST_F(FinaleScene, AStoredNameWithNoSpriteKeepsTheScenesBucketAndServesTheRest) {
    log::Capture logs;
    ASSERT_NO_FATAL_FAILURE(openWith("bucket_of_nothing", "snack_3", "sauce_1"));
    EXPECT_EQ(shown("Canvas/meal/bucket"), "Sprite/bucket_0");
    EXPECT_EQ(sizeAt("Canvas/meal/bucket"), (Vec2{240, 280}));
    EXPECT_EQ(shown("Canvas/meal/snack"), "Sprite/snack_3");
    EXPECT_EQ(sizeAt("Canvas/meal/snack"), (Vec2{200, 160}));
    EXPECT_EQ(shown("Canvas/meal/sauce"), "Sprite/sauce_1");
    // One line in all: the two usable choices must log nothing.
    EXPECT_EQ(logs.count("wings finale:"), 1u);
    EXPECT_TRUE(logs.contains("no sprite \"Sprite/bucket_of_nothing\" for \"bucket\""));
    // The rest of the finale goes on as ever.
    EXPECT_EQ(count("sound end"), 1u);
    // With the frame already run by openWith this is 62 frames, just past the one second at which
    // the rays appear.
    frames(61);
    EXPECT_TRUE(at("Canvas/rays")->activeSelf());
}

// The steam rises in puffs once shown: each puff fades in while it climbs.
TEST_F(FinaleScene, TheSteamPuffsRiseAndFadeAfterTheRays) {
    ASSERT_NO_FATAL_FAILURE(openWith("bucket_3", "snack_0", "sauce_2"));
    Object* puff = at("Canvas/meal/smoke/steam_0");
    ASSERT_TRUE(puff && puff->getComponent<game::SmokeControl>());
    frames(60);
    ASSERT_TRUE(puff->activeInHierarchy());
    frame();
    Vec3 start = puff->transform().localPosition();
    // The highest alpha is kept instead of the last one, so the check does not depend on where in
    // its fade the puff is when the two seconds end.
    float alpha = 0;
    for (int f = 0; f < 120; ++f) {
        frame();
        alpha = std::max(alpha, puff->getComponent<Image>()->color.a);
    }
    EXPECT_GT(alpha, 0.9f);
    EXPECT_GT(puff->transform().localPosition().y, start.y + 40);
}

// Leaving during the grow-and-drop: by the button to the chooser, by the key to the menu; the
// finale's tweens and delayed call die with it.
TEST_F(FinaleScene, LeavingHalfWayThroughTheMotionIsClean) {
    struct Case {
        const char* how;
        const char* scene;
    } cases[] = {{"button", "ChooseFoodType"}, {"key", "Main"}};
    for (auto& c : cases) {
        SCOPED_TRACE(c.how);
        log::Capture logs;
        ASSERT_NO_FATAL_FAILURE(openWith("bucket_2", "snack_1", "sauce_0"));
        // 25 frames are about 0.4 s, so the one-second motion is still going and the delayed call
        // for the rays is still to come.
        frames(25);
        if (std::string(c.how) == "button")
            hand.tap(screenOf(*at("Canvas/back")));
        else
            input::pushKey(input::Key::Escape);
        // Another 90 frames bring the total well past 60, the point at which the delayed call
        // would have fired had it outlived the scene.
        frames(90);
        EXPECT_EQ(scenes::activeName(), c.scene);
        EXPECT_FALSE(logs.contains("missing reference")) << (logs.lines().empty() ? "" : logs.lines()[0]);
        EXPECT_FALSE(logs.contains("StartRayAndSmoke"));
        // A search for "loop " from position 0 tests the start of the line, so any loop started
        // since the opening, other than the menu music, fails here.
        for (auto& l : trace)
            if (l.text != "loop bgm") {
                EXPECT_NE(l.text.rfind("loop ", 0), 0u) << l.text;
            }
    }
}

TEST(FinaleRun, TheScriptShowsTheStoredMealAndReturnsToTheFoodChooser) {
    auto data = testing_support::makeTempDir("wing5-run");
    {
        // The store lives in its own block, so it is saved and gone before the game process opens
        // the same folder.
        KeyStore ks;
        ks.open(data);
        ks.setString("bucket", "bucket_3");
        ks.setString("snack", "snack_2");
        ks.setString("sauce", "sauce_1");
        ASSERT_TRUE(ks.save());
    }
    auto r = testing_support::runGame("--headless --trace --scene Wing_5 --seconds 4 --data-dir " + data.string(),
                                      testing_support::readScript("wings_5.script"));
    // Removed before the first ASSERT, so a failing run leaves no folder behind; everything
    // checked below is already held in r.
    std::filesystem::remove_all(data);
    ASSERT_EQ(r.exitCode, 0) << r.all();
    EXPECT_EQ(r.first("scene"), "0.000 scene Wing_5");
    EXPECT_EQ(r.timeOf("sound end"), 0.0);
    EXPECT_GT(r.timeOf("scene ChooseFoodType"), 3.0) << r.all();
    EXPECT_FALSE(r.has("wings finale:")) << r.all();
    EXPECT_EQ(r.err.find("missing reference"), std::string::npos) << r.err;
}

}  // namespace

namespace {

// The whole line through the executable: from the food chooser's wings button through the five
// scenes and back, the choices made on the way served at the end.
TEST(WingsLineRun, TheLineScriptPlaysFromTheFoodChooserToTheFinaleAndBack) {
    std::string script = testing_support::readScript("wings_line.script");
    ASSERT_FALSE(script.empty());
    auto data = testing_support::makeTempDir("wings-line");
    auto r = testing_support::runGame("--headless --trace --scene ChooseFoodType --seconds 76 --data-dir " +
                                          data.string(),
                                      script);
    // Opened after the process has ended, so it shows what the game wrote to disk. The values must
    // be read in by open, as the folder is removed before they are asked for.
    KeyStore stored;
    stored.open(data);
    std::filesystem::remove_all(data);
    ASSERT_EQ(r.exitCode, 0) << r.all();
    std::vector<std::string> scenes;
    // The text " scene " is seven characters long, so in "0.000 scene Wing_5" it is found at 5 and
    // the name begins at 12.
    for (auto& l : r.lines)
        if (size_t at = l.find(" scene "); at != std::string::npos) scenes.push_back(l.substr(at + 7));
    EXPECT_EQ(scenes, (std::vector<std::string>{"ChooseFoodType", "Wing_1", "Wing_2", "Wing_3", "Wing_4", "Wing_5",
                                                "ChooseFoodType"}))
        << r.all();
    EXPECT_EQ(r.count("host gamePause 1 Wing_2"), 1u);
    EXPECT_EQ(r.count("sound success"), 3u) << "batter, coating, frying";
    // The sound may come at the very time of the scene change; the margin lets equal times pass.
    EXPECT_GT(r.timeOf("sound end"), r.timeOf("scene Wing_5") - 1e-9);
    EXPECT_EQ(stored.getString("bucket"), "bucket_2");
    EXPECT_EQ(stored.getString("snack"), "snack_1");
    EXPECT_EQ(stored.getString("sauce"), "sauce_2");
    // Whatever looped on the way was stopped by the time the child is back at the chooser.
    std::map<std::string, int> open;
    // Each loop line adds one to its clip and each stop line takes one away. A stop without a loop
    // gives a negative count, which is allowed; above zero means a clip was left playing.
    for (auto& l : r.lines) {
        std::istringstream in(l);
        std::string t, kind, clip;
        in >> t >> kind >> clip;
        if (kind == "loop") ++open[clip];
        if (kind == "stop") --open[clip];
    }
    for (auto& [clip, n] : open) EXPECT_LE(n, 0) << clip << " still sounding";
    EXPECT_EQ(r.err.find("missing reference"), std::string::npos) << r.err;
    EXPECT_FALSE(r.has("wings finale:")) << r.all();
}

}  // namespace
