// The toppings scene and the finale, played from their real scene files: the hot dog decorated
// by tapping is the one the finale shows, kept under "nullObj" in between; and both scenes
// through the game executable with their scripts.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/game_run.hpp"
#include "cooking/hotdog/hotdog_done.hpp"
#include "cooking/hotdog/hotdog_end.hpp"
#include "cooking/scene_fixture.hpp"
#include "engine/core/log.hpp"
#include "engine/core/world.hpp"
#include "engine/time/clock.hpp"
#include "engine/ui/ui.hpp"

using namespace eng;
using game::hotdog::HotdogDone;

namespace {

// The names of a layer's pictures, bottom first: what the hot dog shows, in order.
std::vector<std::string> pictures(const Object* layer) {
    // A null layer gives an empty list, so a missing layer compares equal to a bare one. Children
    // already destroyed but still attached are skipped, so a picture just undone does not count as
    // showing.
    std::vector<std::string> names;
    for (size_t i = 0; layer && i < layer->childCount(); ++i)
        if (!layer->child(i)->isDestroyed()) names.push_back(layer->child(i)->name);
    return names;
}
// The hot dog's visible state as three ordered lists. The defaulted comparison makes order and
// repeats matter: the same toppings laid in another order are a different look.
struct Look {
    std::vector<std::string> back, mid, front;
    bool operator==(const Look&) const = default;
};
Look lookOf(const Object& hotdog) {
    return {pictures(hotdog.find("back")), pictures(hotdog.find("mid")), pictures(hotdog.find("front"))};
}

class ToppingsScene : public testing_support::CookingSceneTest {
  protected:
    // Only the name and data folder are set, so until() keeps its limit of 1200 frames and no
    // random seed is pinned.
    ToppingsScene() : CookingSceneTest({.name = "Hotdog_4", .dataTag = "toppings-data"}) {}

    void SetUp() override {
        // A fatal failure inside a called function only returns from that function, so the macro
        // is what stops the set-up here. The base must run first: it loads the scene and plays the
        // first frame, before which there is nothing to look up.
        ASSERT_NO_FATAL_FAILURE(CookingSceneTest::SetUp());
        hotdogObj = world::findPath("Canvas/hotdog");
        ASSERT_TRUE(hotdogObj);
        done = hotdogObj->getComponent<HotdogDone>();
        ASSERT_TRUE(done);
    }
    void tap(const std::string& name) {
        // The lookup does not find hidden objects, so tapping a button whose panel is closed fails
        // here instead of pressing an empty spot.
        Object* o = world::find(name);
        ASSERT_TRUE(o) << name << " is not showing";
        // A tap plays two frames, one for the press and one for the release.
        hand.tap(screenOf(*o));
    }
    // Taps the tab of the kind and then each of the buttons in turn.
    void lay(const std::string& kind, const std::vector<std::string>& selectors) {
        // The tab has to come first because the kind's buttons can be found only while their panel
        // is open. With "salad" and "lettuce" this taps "tab_salad" and then "salad_lettuce".
        ASSERT_NO_FATAL_FAILURE(tap("tab_" + kind));
        for (auto& s : selectors) ASSERT_NO_FATAL_FAILURE(tap(kind + "_" + s));
    }
    void finishAndReachTheFinale() {
        ASSERT_NO_FATAL_FAILURE(tap("finish"));
        frames(2);
        ASSERT_EQ(scenes::activeName(), "Hotdog_5");
    }
    Object* shown() const {
        Object* show = world::findPath("Canvas/show");
        if (!show) return nullptr;
        // The finale's stand can hold several hot dogs with only one switched on; the first active
        // child is the one presented. Null means no stand or nothing active, so callers assert on
        // the result.
        for (size_t i = 0; i < show->childCount(); ++i)
            if (show->child(i)->activeSelf()) return show->child(i);
        return nullptr;
    }
    // Looked up afresh on each call, and may be null when no keeper exists.
    static Object* keeper() { return world::find(game::hotdog::kKeeperName); }

    Object* hotdogObj = nullptr;
    HotdogDone* done = nullptr;
};

TEST_F(ToppingsScene, EveryKindLaidAndOneUndoneAndTheFinaleShowsThatHotDog) {
    // The scene opens on the salad panel before any tap.
    EXPECT_EQ(done->nowFoodType(), HotdogDone::salad);
    EXPECT_TRUE(world::findPath("Canvas/saladBtns")->activeSelf());
    EXPECT_FALSE(world::findPath("Canvas/cheeseBtns")->activeSelf());
    EXPECT_FALSE(world::findPath("Canvas/sauceBtns")->activeSelf());

    ASSERT_NO_FATAL_FAILURE(lay("salad", {"lettuce", "tomato", "pickle"}));
    ASSERT_NO_FATAL_FAILURE(lay("cheese", {"cheddar", "swiss", "grated"}));
    ASSERT_NO_FATAL_FAILURE(lay("sauce", {"ketchup", "mustard", "mayo"}));
    EXPECT_FALSE(world::findPath("Canvas/saladBtns")->activeSelf());
    EXPECT_TRUE(world::findPath("Canvas/sauceBtns")->activeSelf());
    // The sauce panel is open at this point, so undo applies to the sauces and takes the last one
    // laid.
    ASSERT_NO_FATAL_FAILURE(tap("undo"));  // the mayonnaise goes
    ASSERT_NO_FATAL_FAILURE(lay("salad", {"lettuce"}));
    frame();

    Look decorated = lookOf(*hotdogObj);
    // Each name is the layer, the kind's number and the selector. A salad adds a picture to both
    // back and front, while cheeses (1) and sauces (2) go into mid. The second lettuce comes last
    // because repeats are allowed and stack in tap order.
    Look expected{{"back_0lettuce", "back_0tomato", "back_0pickle", "back_0lettuce"},
                  {"mid_1cheddar", "mid_1swiss", "mid_1grated", "mid_2ketchup", "mid_2mustard"},
                  {"front_0lettuce", "front_0tomato", "front_0pickle", "front_0lettuce"}};
    EXPECT_EQ(decorated, expected);
    for (Object* layer : {hotdogObj->find("back"), hotdogObj->find("mid"), hotdogObj->find("front")})
        for (size_t i = 0; i < layer->childCount(); ++i) {
            auto* img = layer->child(i)->getComponent<Image>();
            ASSERT_TRUE(img);
            EXPECT_FALSE(img->raycastTarget) << "later taps reach the buttons";
            // Pictures sit at their sprite's own size with no offset from the layer.
            EXPECT_EQ(img->rectTransform()->size(), (Vec2{img->sprite.width(), img->sprite.height()}));
            EXPECT_EQ(layer->child(i)->transform().localPosition(), (Vec3{0, 0, 0}));
        }
    // Three rounds of a tab and three buttons make 12, the undo is 13, and the last tab and
    // lettuce bring it to 15.
    EXPECT_EQ(count("sound button_down"), 15u) << "each tab and button tap";

    ASSERT_NO_FATAL_FAILURE(finishAndReachTheFinale());
    Object* hd = shown();
    ASSERT_TRUE(hd);
    EXPECT_EQ(hd->parent()->child(1), hd) << "the kept hot dog, not the default";
    EXPECT_EQ(lookOf(*hd), expected);
    EXPECT_EQ(hd->transform().localScale(), (Vec3{1, 1, 1}));
    EXPECT_EQ(hd->transform().localPosition(), (Vec3{1, 1, 1}));
    ASSERT_TRUE(keeper());
    // The keeper outlives the scene change but is empty: the finale moves the hot dog out of it
    // rather than copying it.
    EXPECT_EQ(keeper()->childCount(), 0u);
    EXPECT_EQ(count("sound end"), 1u);

    // The presentation: rays and smoke come out 1 s after the finale starts.
    double start = timeOf("scene Hotdog_5");
    Object* rays = world::findPath("Canvas/rays");
    Object* smoke = world::findPath("Canvas/smoke");
    ASSERT_TRUE(rays && smoke);
    EXPECT_FALSE(rays->activeSelf());
    // 90 frames are 1.5 s, which leaves room past the expected 1 s. The condition is tested only
    // between frames, hence the tolerance of one frame below.
    ASSERT_TRUE(until([&] { return rays->activeSelf(); }, 90));
    EXPECT_NEAR(Time::time() - start, 1.0, 1.0 / 60 + 1e-6);
    EXPECT_TRUE(smoke->activeSelf());
    Object* show = world::findPath("Canvas/show");
    // By the time the rays appear, the stand has already finished growing and moving to its place.
    EXPECT_NEAR(show->transform().localScale().x, 1.2f, 1e-3);
    EXPECT_NEAR(show->transform().localPosition().y, -110, 1e-2);

    // Back to the chooser: the kept hot dog went with the finale and does not come back.
    hand.tap(screenOf(*world::findPath("Canvas/next")));
    frames(2);
    EXPECT_EQ(scenes::activeName(), "ChooseFoodType");
    ASSERT_TRUE(keeper());
    EXPECT_EQ(keeper()->childCount(), 0u);
    // Entering the finale again with an empty keeper must fall back to the default hot dog.
    ASSERT_TRUE(scenes::activateNow("Hotdog_5"));
    frames(2);
    ASSERT_TRUE(shown());
    EXPECT_EQ(shown()->name, "default");
}

TEST_F(ToppingsScene, UndoTakesTheNewestOfTheKindShownOnlyAndNothingFromAnEmptyList) {
    // Cheese, then a sauce and a salad after it: undo on the cheese panel takes the cheese.
    ASSERT_NO_FATAL_FAILURE(lay("cheese", {"cheddar", "swiss"}));
    ASSERT_NO_FATAL_FAILURE(lay("sauce", {"ketchup"}));
    ASSERT_NO_FATAL_FAILURE(lay("salad", {"tomato"}));
    // The rows build on one another: each taps a tab, then undo, and gives the whole look left.
    // The first removes swiss although ketchup and tomato were laid later. Each kind is undone
    // once more than it was laid, so its last undo meets an empty list.
    struct Case {
        const char* tab;
        Look after;
    } cases[] = {
        {"cheese", {{"back_0tomato"}, {"mid_1cheddar", "mid_2ketchup"}, {"front_0tomato"}}},
        {"salad", {{}, {"mid_1cheddar", "mid_2ketchup"}, {}}},
        {"salad", {{}, {"mid_1cheddar", "mid_2ketchup"}, {}}},  // empty: nothing happens
        {"sauce", {{}, {"mid_1cheddar"}, {}}},
        {"sauce", {{}, {"mid_1cheddar"}, {}}},
        {"cheese", {{}, {}, {}}},
        {"cheese", {{}, {}, {}}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.tab);
        ASSERT_NO_FATAL_FAILURE(tap(std::string("tab_") + c.tab));
        ASSERT_NO_FATAL_FAILURE(tap("undo"));
        frame();
        EXPECT_EQ(lookOf(*hotdogObj), c.after);
    }
    // The component's own lists must empty along with the pictures, or a later undo would work
    // from stale entries.
    EXPECT_TRUE(done->salads.empty());
    EXPECT_TRUE(done->cheeses.empty());
    EXPECT_TRUE(done->sauces.empty());
}

TEST_F(ToppingsScene, TheTabOfTheKindShownOnlyPopsAndTheButtonsPopOnEveryTap) {
    Object* tab = world::findPath("Canvas/tab_salad");
    Object* panel = world::findPath("Canvas/saladBtns");
    // The salad tab is already the open one, so this tap must change neither the kind nor the
    // panel.
    ASSERT_NO_FATAL_FAILURE(tap("tab_salad"));
    EXPECT_EQ(done->nowFoodType(), HotdogDone::salad);
    EXPECT_TRUE(panel->activeSelf());
    frames(12);  // 0.2 s in: squeezed
    EXPECT_NEAR(tab->transform().localScale().x, 0.7f, 0.05f);
    // 32 frames after the tap, a little over half a second, the pop must be over and leave no
    // lasting change in scale.
    frames(20);
    EXPECT_NEAR(tab->transform().localScale().x, 1, 1e-4) << "back to its own size";

    Object* lettuce = world::findPath("Canvas/saladBtns/salad_lettuce");
    ASSERT_NO_FATAL_FAILURE(tap("salad_lettuce"));
    frames(12);
    EXPECT_LT(lettuce->transform().localScale().x, 0.8f);
    frames(20);
    EXPECT_NEAR(lettuce->transform().localScale().x, 1, 1e-4);
}

TEST_F(ToppingsScene, AButtonWhoseNameNamesNoPlainPictureLaysNothing) {
    // The second field is a piece of the expected log line. The first three names have no selector
    // or have a slash in it. "beetroot" is a plain name, so its log line names the picture
    // instead.
    struct Case {
        const char* name;
        const char* logged;
    } cases[] = {
        {"salad", "names no plain topping"},
        {"salad_../front_0lettuce", "names no plain topping"},
        {"salad_a/b", "names no plain topping"},
        {"salad_beetroot", "front_0beetroot"},
    };
    // The pointer is kept because the loop renames the button, after which its old path no longer
    // leads to it.
    Object* button = world::findPath("Canvas/saladBtns/salad_lettuce");
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        button->name = c.name;
        // A new capture for each case keeps one case's log line from satisfying the next.
        log::Capture logs;
        hand.tap(screenOf(*button));
        frame();
        EXPECT_TRUE(logs.contains(c.logged)) << (logs.lines().empty() ? "" : logs.lines()[0]);
        EXPECT_TRUE(done->salads.empty());
        EXPECT_EQ(lookOf(*hotdogObj), Look{});
    }
}

TEST_F(ToppingsScene, RegisterTwiceKeepsOneHotDogAndTheFinaleShowsTheFirstKept) {
    ASSERT_NO_FATAL_FAILURE(lay("sauce", {"mustard"}));
    // Called directly instead of through the finish button, so the scene stays and the keeper can
    // be examined.
    done->Register();
    done->Register();
    ASSERT_TRUE(keeper());
    EXPECT_EQ(keeper()->childCount(), 1u) << "the same hot dog, kept once";
    EXPECT_FALSE(hotdogObj->activeSelf());

    // A second decorated hot dog kept after it stays hidden under the keeper.
    Object* second = Object::instantiate(*hotdogObj, world::findPath("Canvas"));
    // The copy needs its own name so that the lookup at the end can tell it from the first.
    second->name = "second";
    second->getComponent<HotdogDone>()->Register();
    ASSERT_EQ(keeper()->childCount(), 2u);

    ASSERT_TRUE(scenes::activateNow("Hotdog_5"));
    frames(2);
    ASSERT_TRUE(shown());
    // The pointers match, so the finale shows the very object that was kept, not a copy.
    EXPECT_EQ(shown(), hotdogObj);
    EXPECT_EQ(lookOf(*shown()).mid, std::vector<std::string>{"mid_2mustard"});
    ASSERT_EQ(keeper()->childCount(), 1u);
    EXPECT_EQ(keeper()->child(0), second);
    EXPECT_FALSE(second->activeSelf());
    EXPECT_FALSE(world::find("second")) << "hidden, not found by the scenes that follow";
}

TEST_F(ToppingsScene, LeavingByTheBackButtonOrKeyKeepsNothingAndTheFinaleShowsTheDefault) {
    struct Case {
        bool key;
        const char* scene;
    } cases[] = {{false, "ChooseFoodType"}, {true, "Main"}};
    for (auto& c : cases) {
        SCOPED_TRACE(c.scene);
        // Each round needs a fresh load because the previous one ended in another scene. The
        // pointers taken in SetUp belong to the earlier load, so the rest of the test goes by
        // name.
        ASSERT_TRUE(scenes::activateNow("Hotdog_4"));
        frame();
        ASSERT_NO_FATAL_FAILURE(lay("salad", {"pickle"}));
        if (c.key)
            input::pushKey(input::Key::Escape);
        else
            ASSERT_NO_FATAL_FAILURE(tap("back"));
        frames(2);
        EXPECT_EQ(scenes::activeName(), c.scene);
        // Either no keeper at all or an empty one is accepted.
        EXPECT_FALSE(keeper() && keeper()->childCount() > 0);
    }
    ASSERT_TRUE(scenes::activateNow("Hotdog_5"));
    frames(2);
    ASSERT_TRUE(shown());
    EXPECT_EQ(shown()->name, "default");
    input::pushKey(input::Key::Escape);  // and out of the finale in the middle of its show
    frames(2);
    EXPECT_EQ(scenes::activeName(), "Main");
    // Two seconds give anything left over from the interrupted finale time to show itself.
    frames(120);
    for (auto& l : trace)
        if (l.text.rfind("loop ", 0) == 0) {
            // The trace covers the whole test, so no loop other than the music may have started in
            // any of the scenes visited.
            EXPECT_EQ(l.text, "loop bgm");
        }
}

// Plays a script through the game executable and hands the run back through `r`, since the fatal
// assertions need a function returning void. Callers wrap it in ASSERT_NO_FATAL_FAILURE so that
// they do not go on to check a failed run.
void runScript(const std::string& file, const std::string& scene, double seconds,
               testing_support::GameRun& r) {
    std::string script = testing_support::readScript(file);
    ASSERT_FALSE(script.empty()) << file;
    r = testing_support::runScene(scene, seconds, script);
    ASSERT_EQ(r.exitCode, 0) << r.all();
    EXPECT_EQ(r.err.find("missing reference"), std::string::npos) << r.err;
}

TEST(ToppingsScript, TheScriptDecoratesTheHotDogAndTheFinaleShowsIt) {
    testing_support::GameRun r;
    ASSERT_NO_FATAL_FAILURE(runScript("hotdog_4.script", "Hotdog_4", 12, r));
    EXPECT_TRUE(r.has("scene Hotdog_5")) << r.all();
    EXPECT_EQ(r.count("sound end"), 1u);
    // Every picture and sound the script asks for must load.
    EXPECT_FALSE(r.has("resource not found")) << r.all();
}

TEST(FinaleScript, TheFinaleReachedStraightPresentsTheDefaultAndLeadsBackToTheChooser) {
    testing_support::GameRun r;
    // Starting at the finale means no hot dog was decorated or kept beforehand.
    ASSERT_NO_FATAL_FAILURE(runScript("hotdog_5.script", "Hotdog_5", 6, r));
    EXPECT_EQ(r.count("sound end"), 1u);
    EXPECT_TRUE(r.has("scene ChooseFoodType")) << r.all();
}

}  // namespace
